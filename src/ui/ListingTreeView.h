#pragma once

#include "ui/LabelWidths.h"
#include "ui/TreeModel.h"

#include <QPersistentModelIndex>
#include <QStyle>
#include <QTreeView>

#include <memory>
#include <optional>

class LabelDelegate;
class NodeImages;

// The tree control: shows a NodeCollection with lines, plus/minus boxes and pictures, keeps the
// collection's selected node and the view's current row in step, and edits labels in place on a
// second single click or F2.
class ListingTreeView : public QTreeView
{
    Q_OBJECT
public:
    ListingTreeView(NodeCollection &nodes, const NodeImages &images, QWidget *parent = nullptr);
    ~ListingTreeView() override;

    TreeModel &treeModel() const { return *model_; }

    // Hands an open in-place editor's text to the node, as Return would, and closes the editor.
    void commitEdit();

Q_SIGNALS:
    // Raised by a double-click anywhere in the tree, after the tree has handled it, and by Return
    // outside label editing, so that the keyboard can do what the mouse does.
    void nodeDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void changeEvent(QEvent *event) override;

private:
    void showSelected(const QModelIndex &index);
    void takeSelection();
    void ensureVisible(const QModelIndex &index);
    // Opens the editor once the view has scrolled to the node.
    void startLabelEdit(const QModelIndex &index);
    // The '*' key: expands the node and every node under it that has children.
    void expandBranches(Node *top);
    // After the whole tree was replaced, shows each node expanded that the collection has expanded.
    void restoreExpanded();

    // The column is as wide as the widest label shown, so that no label is cut while the tree can scroll.
    // The row that gives that width is known, so that only its own change, folding or removal measures
    // every shown row again.
    struct Widest
    {
        int width = 0;
        const Node *node = nullptr;
    };
    // Widens the column for the node's row and every row shown under it, when the node itself is shown.
    void widenFor(const Node &node);
    // Measures every shown row afresh, for when the widest has gone.
    void fitColumn();
    void widenRows(const Node &from, int depth, Widest &widest);
    void showColumnWidth(const Widest &widest);
    // True when the widest row is the node or lies under it.
    bool holdsWidest(const Node &node) const;
    bool showsChildren(const Node &node) const;
    static int depthOf(const QModelIndex &index);
    int rowWidth(const Node &node, int depth);

    NodeCollection &nodes_;
    TreeModel *model_;
    LabelDelegate *delegate_;
    std::unique_ptr<QStyle> lineStyle_;
    QPersistentModelIndex scrollTarget_;
    QPersistentModelIndex editTarget_;
    std::optional<LabelWidths> labelWidths_;
    // What a row takes beside its text; -1 until measured in the view's present font and style.
    int widthBesideText_ = -1;
    Widest widest_;
    // How deep the rows of a node being moved stood before the move.
    int movedFromDepth_ = 0;
    bool syncing_ = false;
    // Set while the view folds and unfolds a node for its own layout, or unfolds what the collection has
    // expanded: the node stays as the collection has it.
    bool refolding_ = false;
    // While '*' expands a subtree, the column takes its width once, at the end.
    bool holdingWidth_ = false;
};
