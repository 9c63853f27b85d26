#include "ui/TreeModel.h"

#include "listing/MoveCommands.h"
#include "listing/NodeTransfer.h"
#include "model/ShownText.h"
#include "model/TextLimit.h"

#include "ui/NodeImages.h"

TreeModel::TreeModel(NodeCollection &nodes, const NodeImages &images, QObject *parent)
    : QAbstractItemModel(parent)
    , nodes_(nodes)
    , images_(images)
{
    nodes_.setObserver(this);
}

TreeModel::~TreeModel()
{
    nodes_.setObserver(nullptr);
}

Node *TreeModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

QModelIndex TreeModel::indexOf(const Node *node) const
{
    return node ? createIndex(node->row(), 0, const_cast<Node *>(node)) : QModelIndex();
}

const std::vector<Node *> &TreeModel::childrenOf(const QModelIndex &parent) const
{
    const Node *node = nodeAt(parent);
    return node ? node->children() : nodes_.roots();
}

void TreeModel::setExpanded(const QModelIndex &index, bool expanded)
{
    Node *node = nodeAt(index);
    if (!node || node->isExpanded() == expanded)
        return;
    nodes_.setExpanded(*node, expanded);
    if (!node->expandedImage().isEmpty())
        Q_EMIT dataChanged(index, index, {Qt::DecorationRole});
}

QString TreeModel::displayText(const QString &text)
{
    // Drawing and measuring a label costs by its length; the tree shows the start of a long one, enough to tell
    // it by, and the editor shows it all.
    if (text.size() > DisplayLength)
        return ShownText::of(text.left(DisplayLength - 1)) + QChar(0x2026);
    return ShownText::of(text);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const std::vector<Node *> &children = childrenOf(parent);
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= children.size())
        return {};
    return createIndex(row, 0, children[static_cast<std::size_t>(row)]);
}

QModelIndex TreeModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeAt(child);
    return node ? indexOf(node->parent()) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(childrenOf(parent).size());
}

int TreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(node->text());
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return node->text();
    case Qt::DecorationRole: {
        const bool open = node->isExpanded() && !node->expandedImage().isEmpty();
        return images_.icon(open ? node->expandedImage() : node->image());
    }
    default:
        return {};
    }
}

bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Node *node = nodeAt(index);
    if (!node || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    if (text.size() > MaxTextLength)
        return false;
    if (text == node->text())
        return true;
    const QString oldText = node->text();
    node->setText(text);
    Q_EMIT labelEdited(node->index(), oldText);
    return true;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const
{
    const Node *node = nodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    // The view asks for every row it lays out; the pictures' texts are mostly shared with the key.
    const QString &image = node->image();
    const bool leaf = !leafImage_.isEmpty() && image.size() == leafImage_.size() &&
                      (image.constData() == leafImage_.constData() || image == leafImage_);
    // The top-level node stays where it is; only categories take nodes dropped onto them.
    const Qt::ItemFlags dragged = node->parent() ? flags | Qt::ItemIsDragEnabled : flags;
    return leaf ? dragged | Qt::ItemNeverHasChildren : dragged | Qt::ItemIsDropEnabled;
}

Qt::DropActions TreeModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TreeModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList TreeModel::mimeTypes() const
{
    return {NodeTransfer::mimeType, QStringLiteral("text/plain")};
}

QMimeData *TreeModel::mimeData(const QModelIndexList &indexes) const
{
    const Node *node = indexes.isEmpty() ? nullptr : nodeAt(indexes.first());
    if (!node)
        return nullptr;
    return new NodeTransfer::NodesMimeData(NodeTransfer::nodesOf(*node), &nodes_, node->index());
}

bool TreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent) const
{
    const Node *node = nodeAt(parent);
    if (!data || !node || column > 0 || (action != Qt::MoveAction && action != Qt::CopyAction))
        return false;
    return canDropNodes(nodes_, *data, node->index(), row);
}

bool TreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                             const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    Q_EMIT nodesDropped(data, nodeAt(parent)->index(), row);
    // The command has moved or added the nodes: the view has nothing left to remove.
    return false;
}

void TreeModel::nodeAboutToBeAdded(Node *parent, int row)
{
    beginInsertRows(indexOf(parent), row, row);
}

void TreeModel::nodeAdded(Node &)
{
    endInsertRows();
}

void TreeModel::nodeAboutToBeRemoved(Node &node)
{
    beginRemoveRows(indexOf(node.parent()), node.row(), node.row());
}

void TreeModel::nodeRemoved()
{
    endRemoveRows();
}

void TreeModel::nodesAboutToBeInserted(Node &parent, int first, int last)
{
    beginInsertRows(indexOf(&parent), first, last);
}

void TreeModel::nodesInserted(Node &, int, int)
{
    endInsertRows();
}

void TreeModel::nodeAboutToBeMoved(Node &node, Node &newParent, int row)
{
    beginMoveRows(indexOf(node.parent()), node.row(), node.row(), indexOf(&newParent), row);
}

void TreeModel::nodeMoved(Node &node)
{
    endMoveRows();
    Q_EMIT nodeMovedTo(indexOf(&node));
}

void TreeModel::childrenAboutToBeReordered(Node &parent)
{
    Q_EMIT layoutAboutToBeChanged({indexOf(&parent)}, QAbstractItemModel::VerticalSortHint);
}

void TreeModel::childrenReordered(Node &parent)
{
    // Indexes name their nodes, so each held index of a reordered child only takes its node's new row.
    const QModelIndexList held = persistentIndexList();
    for (const QModelIndex &index : held) {
        const Node *node = nodeAt(index);
        if (node && node->parent() == &parent && node->row() != index.row())
            changePersistentIndex(index, indexOf(node));
    }
    Q_EMIT layoutChanged({indexOf(&parent)}, QAbstractItemModel::VerticalSortHint);
}

void TreeModel::aboutToClear()
{
    beginResetModel();
}

void TreeModel::cleared()
{
    endResetModel();
}

void TreeModel::nodeChanged(Node &node)
{
    const QModelIndex changed = indexOf(&node);
    Q_EMIT dataChanged(changed, changed);
}

void TreeModel::nodeExpandedChanged(Node &node)
{
    const QModelIndex changed = indexOf(&node);
    if (!node.expandedImage().isEmpty())
        Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
    Q_EMIT expandedChangeRequested(changed, node.isExpanded());
}

void TreeModel::selectedNodeChanged(Node *node)
{
    Q_EMIT selectionRequested(indexOf(node));
}

void TreeModel::ensureVisibleCalled(Node &node)
{
    Q_EMIT ensureVisibleRequested(indexOf(&node));
}

void TreeModel::labelEditStarted(Node &node)
{
    Q_EMIT labelEditRequested(indexOf(&node));
}

void TreeModel::setFocusCalled()
{
    Q_EMIT focusRequested();
}
