#pragma once

#include "platform/qt/TreeModel.h"

#include <QPersistentModelIndex>
#include <QStyle>
#include <QTreeView>

#include <memory>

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

    NodeCollection &nodes_;
    TreeModel *model_;
    std::unique_ptr<QStyle> lineStyle_;
    QPersistentModelIndex scrollTarget_;
    QPersistentModelIndex editTarget_;
    bool syncing_ = false;
    // Set while the view folds and unfolds a node for its own layout: the node stays expanded in the collection.
    bool refolding_ = false;
};
