#pragma once

#include "model/NodeCollection.h"
#include "ui/NodeImages.h"

#include <QAbstractItemModel>
#include <QMimeData>

// Shows a NodeCollection to a view. The collection is the only copy of the tree; the model maps
// rows to nodes and passes every change on as the matching row signal.
class TreeModel : public QAbstractItemModel, private NodeCollection::Observer
{
    Q_OBJECT
public:
    // The most characters of a label the tree shows; the editor shows all of it.
    static constexpr int DisplayLength = 260;
    // The label the tree shows for a node's text.
    static QString displayText(const QString &text);

    TreeModel(NodeCollection &nodes, const NodeImages &images, QObject *parent = nullptr);
    ~TreeModel() override;

    Node *nodeAt(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;

    // The view reports expanding and collapsing, which picks a node's picture.
    void setExpanded(const QModelIndex &index, bool expanded);
    // Nodes with this picture are never given children, so a view expanding everything keeps
    // nothing for them.
    void setLeafImage(const QString &image) { leafImage_ = image; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Takes texts up to MaxTextLength, refusing longer ones.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Dragging takes a node with everything under it; dropping asks the listing's rules, and leaves the change
    // itself to the command that nodesDropped reaches.
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

Q_SIGNALS:
    // The person finished an in-place edit that changed the node's text.
    void labelEdited(int nodeNumber, const QString &oldText);
    void selectionRequested(const QModelIndex &index);
    void ensureVisibleRequested(const QModelIndex &index);
    void expandedChangeRequested(const QModelIndex &index, bool expanded);
    void labelEditRequested(const QModelIndex &index);
    void focusRequested();
    // A node moved, with everything under it, to where the index shows it.
    void nodeMovedTo(const QModelIndex &index);
    // Data was dropped at row of the parent node (-1: after its last child).
    void nodesDropped(const QMimeData *data, int parentNumber, int row);

private:
    void nodeAboutToBeAdded(Node *parent, int row) override;
    void nodeAdded(Node &node) override;
    void nodeAboutToBeRemoved(Node &node) override;
    void nodeRemoved() override;
    void nodesAboutToBeInserted(Node &parent, int first, int last) override;
    void nodesInserted(Node &parent, int first, int last) override;
    void nodeAboutToBeMoved(Node &node, Node &newParent, int row) override;
    void nodeMoved(Node &node) override;
    void childrenAboutToBeReordered(Node &parent) override;
    void childrenReordered(Node &parent) override;
    void aboutToClear() override;
    void cleared() override;
    void nodeChanged(Node &node) override;
    void nodeExpandedChanged(Node &node) override;
    void selectedNodeChanged(Node *node) override;
    void ensureVisibleCalled(Node &node) override;
    void labelEditStarted(Node &node) override;
    void setFocusCalled() override;

    const std::vector<Node *> &childrenOf(const QModelIndex &parent) const;

    NodeCollection &nodes_;
    const NodeImages images_;
    QString leafImage_;
};
