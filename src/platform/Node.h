#pragma once

#include <QString>

#include <vector>

class NodeCollection;

// One node of the listing tree. Nodes are owned by their NodeCollection; a Node reference stays
// valid until the node is removed or the collection is cleared.
class Node
{
public:
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    const QString &text() const { return text_; }
    void setText(const QString &text);

    const QString &image() const { return image_; }
    const QString &expandedImage() const { return expandedImage_; }
    void setExpandedImage(const QString &image);

    const QString &key() const { return key_; }

    // The node number: 1..count, in the order the nodes were added.
    int index() const { return index_; }
    Node *parent() const { return parent_; }

    bool isSelected() const;
    // True makes this the tree's one selected node; false leaves the tree with none.
    void setSelected(bool selected);

    // Expands every ancestor and asks the view to scroll to this node.
    void ensureVisible();
    bool isExpanded() const { return expanded_; }

    const std::vector<Node *> &children() const { return children_; }
    // Place among the parent's children (or among the roots), as a view shows it.
    int row() const { return row_; }

private:
    friend class NodeCollection;
    Node(NodeCollection &owner, Node *parent, QString key, QString text, QString image)
        : owner_(owner)
        , parent_(parent)
        , key_(std::move(key))
        , text_(std::move(text))
        , image_(std::move(image))
    {}

    NodeCollection &owner_;
    Node *parent_;
    std::vector<Node *> children_;
    QString key_;
    QString text_;
    QString image_;
    QString expandedImage_;
    int index_ = 0;
    int row_ = 0;
    bool expanded_ = false;
    bool removing_ = false;
};
