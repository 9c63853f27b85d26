#include "platform/qt/ListingTreeView.h"

#include "platform/qt/LabelDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimer>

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
    // The Windows style draws the dotted lines and plus/minus boxes the listing has always had.
    , lineStyle_(QStyleFactory::create(QStringLiteral("Windows")))
{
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
    setItemDelegate(new LabelDelegate(this));
    header()->setStretchLastSection(false);
    // Long labels scroll sideways; their width is taken from the rows in view, not from every row, and from
    // the part of each label the model shows.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setResizeContentsPrecision(0);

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
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (!refolding_)
            model_->setExpanded(index, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (!refolding_)
            model_->setExpanded(index, false);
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
    if (!shown) {
        QTreeView::rowsInserted(parent, start, end);
        return;
    }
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
    scheduleDelayedItemsLayout();
    std::vector<Node *> pending{top};
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        if (node->children().empty())
            continue;
        expand(model_->indexOf(node));
        pending.insert(pending.end(), node->children().begin(), node->children().end());
    }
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
    std::vector<Node *> pending(nodes_.roots().begin(), nodes_.roots().end());
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        if (node->isExpanded())
            expand(model_->indexOf(node));
        pending.insert(pending.end(), node->children().begin(), node->children().end());
    }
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
