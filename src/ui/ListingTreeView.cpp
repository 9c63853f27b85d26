#include "ui/ListingTreeView.h"

#include "ui/LabelDelegate.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QTimer>
#include <QtMath>

namespace {
// The header is never shown, and the caption of its one section is narrower than the least width a
// section takes: measuring that caption would only load a bold font for it.
class HiddenHeader : public QHeaderView
{
public:
    explicit HiddenHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {}

protected:
    QSize sectionSizeFromContents(int) const override { return {}; }
};
} // namespace

ListingTreeView::ListingTreeView(NodeCollection &nodes, const NodeImages &images, QWidget *parent)
    : QTreeView(parent)
    , nodes_(nodes)
    , model_(new TreeModel(nodes, images, this))
    , delegate_(new LabelDelegate(this))
    // The Windows style draws dotted lines and plus/minus boxes, which show at a glance what sits under what.
    , lineStyle_(QStyleFactory::create(QStringLiteral("Windows")))
{
    // The view fills its own background, around the rows as the frame under it would: a change in the view then
    // repaints the view alone, not the frame, the window and everything between them as well.
    setAutoFillBackground(true);
    setHeader(new HiddenHeader(this));
    setModel(model_);
    if (lineStyle_)
        setStyle(lineStyle_.get());
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // Lines join children to parents; the root itself has no line and no box.
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(delegate_);
    header()->setStretchLastSection(false);
    // Long labels scroll sideways. The view's own measuring of every shown row lays each label out, which at
    // tens of thousands of rows takes a large part of a second: the column is kept as wide as the widest shown
    // label here, row by row as rows show.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    // Nodes are dragged to move them, with the drop indicator showing where they would go; text from another
    // program may be dropped in as well.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    connect(model_, &TreeModel::selectionRequested, this, &ListingTreeView::showSelected);
    connect(model_, &TreeModel::ensureVisibleRequested, this, &ListingTreeView::ensureVisible);
    connect(model_, &TreeModel::expandedChangeRequested, this, [this](const QModelIndex &index, bool expanded) {
        if (expanded)
            expand(index);
        else
            collapse(index);
    });
    connect(model_, &TreeModel::labelEditRequested, this, &ListingTreeView::startLabelEdit);
    connect(model_, &TreeModel::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListingTreeView::takeSelection);
    connect(model_, &QAbstractItemModel::modelReset, this, &ListingTreeView::restoreExpanded);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!widest_.node)
            fitColumn();
    });
    connect(model_, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex &from) { movedFromDepth_ = depthOf(from); });
    connect(model_, &TreeModel::nodeMovedTo, this, [this](const QModelIndex &index) {
        // Rows that keep their depth keep their widths; deeper ones may widen the column, and shallower ones
        // may have held the widest row.
        const int depth = depthOf(index.parent());
        const Node &node = *model_->nodeAt(index);
        if (depth < movedFromDepth_ && holdsWidest(node))
            fitColumn();
        else if (depth > movedFromDepth_)
            widenFor(node);
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (refolding_)
            return;
        model_->setExpanded(index, true);
        widenFor(*model_->nodeAt(index));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (refolding_)
            return;
        model_->setExpanded(index, false);
        const Node &node = *model_->nodeAt(index);
        if (widest_.node != &node && holdsWidest(node))
            fitColumn();
    });
}

ListingTreeView::~ListingTreeView() = default;

void ListingTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    Q_EMIT nodeDoubleClicked();
}

void ListingTreeView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != QAbstractItemView::EditingState && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT nodeDoubleClicked();
        return;
    }
    if (event->key() == Qt::Key_Asterisk && state() != QAbstractItemView::EditingState && currentIndex().isValid()) {
        expandBranches(model_->nodeAt(currentIndex()));
        // What the tree view itself does after its own '*': the key also takes part in keyboard search.
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ListingTreeView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // For rows that arrive under an expanded node, Qt lays out every shown row of the tree again. Under a
    // node below the top level, folding that node and unfolding it lays out only its own rows, which are
    // all that changed.
    bool shown = parent.isValid() && parent.parent().isValid();
    for (QModelIndex node = parent; shown && node.isValid(); node = node.parent())
        shown = isExpanded(node);
    if (shown) {
        const int across = horizontalScrollBar()->value();
        const int down = verticalScrollBar()->value();
        {
            const QScopedValueRollback guard(refolding_, true);
            collapse(parent);
            expand(parent);
        }
        // The fold shortened the tree for a moment and may have pulled the scroll bars back.
        horizontalScrollBar()->setValue(across);
        verticalScrollBar()->setValue(down);
        QAbstractItemView::rowsInserted(parent, start, end);
    } else {
        QTreeView::rowsInserted(parent, start, end);
    }
    for (int row = start; row <= end; ++row)
        widenFor(*model_->nodeAt(model_->index(row, 0, parent)));
}

void ListingTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
        return;
    // A label that grew widens the column; the widest one may have shrunk.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const Node &node = *model_->nodeAt(model_->index(row, 0, topLeft.parent()));
        if (&node == widest_.node)
            fitColumn();
        else
            widenFor(node);
    }
}

void ListingTreeView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    for (int row = start; row <= end; ++row) {
        if (holdsWidest(*model_->nodeAt(model_->index(row, 0, parent))))
            widest_ = {};
    }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void ListingTreeView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        labelWidths_.reset();
        widthBesideText_ = -1;
        fitColumn();
    }
}

void ListingTreeView::widenFor(const Node &node)
{
    int depth = 0;
    for (const Node *ancestor = node.parent(); ancestor; ancestor = ancestor->parent(), ++depth) {
        if (!showsChildren(*ancestor))
            return;
    }
    Widest widest = widest_;
    widenRows(node, depth, widest);
    showColumnWidth(widest);
}

void ListingTreeView::fitColumn()
{
    Widest widest;
    for (const Node *root : nodes_.roots())
        widenRows(*root, 0, widest);
    showColumnWidth(widest);
}

void ListingTreeView::showColumnWidth(const Widest &widest)
{
    widest_ = widest;
    if (holdingWidth_ || header()->sectionSize(0) == widest.width)
        return;
    {
        // The tree view would hear of the new width and repaint the rows on a timer, after the paint that
        // shows them already: the rows are repainted with that paint instead.
        const QSignalBlocker quiet(header());
        header()->resizeSection(0, widest.width);
    }
    updateGeometries();
    viewport()->update();
}

void ListingTreeView::widenRows(const Node &from, int depth, Widest &widest)
{
    std::vector<std::pair<const Node *, int>> pending{{&from, depth}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        const int width = rowWidth(*node, level);
        if (!widest.node || width > widest.width)
            widest = {width, node};
        if (showsChildren(*node)) {
            for (const Node *child : node->children())
                pending.emplace_back(child, level + 1);
        }
    }
}

int ListingTreeView::depthOf(const QModelIndex &index)
{
    int depth = 0;
    for (QModelIndex above = index; above.isValid(); above = above.parent())
        ++depth;
    return depth;
}

bool ListingTreeView::showsChildren(const Node &node) const
{
    // What the view shows, not what the collection holds: a subtree put back expanded shows its rows only once
    // the view has expanded it, and is measured then, once.
    return !node.children().empty() && isExpanded(model_->indexOf(&node));
}

bool ListingTreeView::holdsWidest(const Node &node) const
{
    for (const Node *row = widest_.node; row; row = row->parent()) {
        if (row == &node)
            return true;
    }
    return false;
}

int ListingTreeView::rowWidth(const Node &node, int depth)
{
    // What the view's own measuring would give: the delegate's size for the row, beside its indentation.
    const int indent = indentation() * depth;
    const QString shown = TreeModel::displayText(node.text());
    if (!labelWidths_)
        labelWidths_.emplace(font());
    if (const std::optional<qreal> text = labelWidths_->width(shown)) {
        if (widthBesideText_ < 0) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            widthBesideText_ = delegate_->widthBesideText(option, model_->indexOf(&node));
        }
        return indent + widthBesideText_ + qCeil(*text);
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return indent + delegate_->sizeHint(option, model_->indexOf(&node)).width();
}

void ListingTreeView::commitEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ListingTreeView::expandBranches(Node *top)
{
    // Qt's own '*' keeps an expanded state for every leaf as well; only nodes with children need one.
    // The layout waits until everything is expanded.
    // A new width lays the rows out at once, so it waits too: one layout and one width for the whole key.
    scheduleDelayedItemsLayout();
    {
        const QScopedValueRollback hold(holdingWidth_, true);
        for (Node *node : NodeCollection::subtreeNodes(*top)) {
            if (!node->children().empty())
                expand(model_->indexOf(node));
        }
    }
    showColumnWidth(widest_);
}

void ListingTreeView::showSelected(const QModelIndex &index)
{
    if (syncing_)
        return;
    const QScopedValueRollback guard(syncing_, true);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

void ListingTreeView::takeSelection()
{
    if (syncing_)
        return;
    const QScopedValueRollback guard(syncing_, true);
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    Node *node = selected.isEmpty() ? nullptr : model_->nodeAt(selected.first());
    if (node)
        node->setSelected(true);
    else if (Node *old = nodes_.selectedItem())
        old->setSelected(false);
}

void ListingTreeView::restoreExpanded()
{
    {
        // The collection has these nodes expanded already.
        const QScopedValueRollback guard(refolding_, true);
        // Every node in number order, with no list of them made first: for a large tree the list took longer than
        // the walk.
        for (int number = 1; number <= nodes_.count(); ++number) {
            Node &node = nodes_.item(number);
            if (node.isExpanded())
                expand(model_->indexOf(&node));
        }
    }
    fitColumn();
    // The scroll bars the new rows need, shown or hidden now: the scroll area's own way waits for the event loop,
    // after the paint of the rows, which then lays the rows out and paints them again beside the bars.
    QEvent layOut(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layOut);
}

void ListingTreeView::startLabelEdit(const QModelIndex &index)
{
    editTarget_ = index;
    QTimer::singleShot(0, this, [this] {
        const QModelIndex target = std::exchange(editTarget_, QPersistentModelIndex());
        if (!target.isValid() || state() == QAbstractItemView::EditingState)
            return;
        scrollTo(target);
        setFocus(Qt::OtherFocusReason);
        if (edit(target, QAbstractItemView::AllEditTriggers, nullptr)) {
            if (auto *editor = qobject_cast<QLineEdit *>(indexWidget(target)))
                editor->selectAll();
        }
    });
}

void ListingTreeView::ensureVisible(const QModelIndex &index)
{
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        expand(ancestor);
    // Scrolling lays the whole tree out; a command that adds many nodes scrolls once, to the last.
    const bool pending = scrollTarget_.isValid();
    scrollTarget_ = index;
    if (!pending) {
        QTimer::singleShot(0, this, [this] {
            if (scrollTarget_.isValid())
                scrollTo(scrollTarget_);
            scrollTarget_ = QPersistentModelIndex();
        });
    }
}
