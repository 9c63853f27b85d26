#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class Node;
class NodeCollection;

// How Find compares a node's text, worked out once and kept until the text changes: not yet known, the text as
// it is (plain ASCII, compared case-blind), or a folded copy the collection keeps.
enum class SearchForm : std::uint8_t
{
    Unknown,
    Plain,
    Folded,
};

// What an item's children() gives: items never have any.
inline const std::vector<Node *> noChildren;

// One node of the listing tree. Nodes are owned by their NodeCollection; a Node reference stays
// valid until the node is removed or the collection is cleared.
class Node
{
public:
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    const QString &text() const { return text_; }
    void setText(const QString &text);

    const QString &image() const { return picturesAt(picturePair_).image; }
    const QString &expandedImage() const { return picturesAt(picturePair_).expandedImage; }
    void setExpandedImage(const QString &image);

    const QString &key() const;

    // The node number: 1..count, in the order the nodes were added.
    int index() const { return index_; }
    Node *parent() const { return isRoot_ ? nullptr : above_.parent; }

    bool isSelected() const;
    // True makes this the tree's one selected node; false leaves the tree with none.
    void setSelected(bool selected);

    // Expands every ancestor and asks the view to scroll to this node.
    void ensureVisible();
    bool isExpanded() const { return expanded_; }

    // Defined with the collection, which keeps the lists.
    const std::vector<Node *> &children() const;
    // Place among the parent's children (or among the roots), as a view shows it.
    int row() const { return row_; }

    // A node's picture and its picture when expanded.
    struct Pictures
    {
        QString image;
        QString expandedImage;
    };

private:
    friend class NodeCollection;
    Node(NodeCollection &owner, Node *parent, QString text, std::uint8_t pictures)
        : text_(std::move(text))
        , picturePair_(pictures)
        , isRoot_(!parent)
    {
        if (parent)
            above_.parent = parent;
        else
            above_.owner = &owner;
    }
    ~Node() = default;
    // Every tree shows the same few pictures: each pair is kept once for the whole program, and a node holds its
    // pair's place among them. A pair the program has not shown before is added; there is room for 256.
    static std::uint8_t placeOfPictures(const QString &image, const QString &expandedImage);
    static const Pictures &picturesAt(std::uint8_t place);
    NodeCollection &owner() const
    {
        const Node *node = this;
        while (!node->isRoot_)
            node = node->above_.parent;
        return *node->above_.owner;
    }

    // A listing holds tens of thousands of nodes: the collection keeps keys, which few nodes have, and lists of
    // children, which only parents have, in tables of their own. A root holds its collection where other nodes hold
    // their parent, so that a node finds its collection a few parents up and needs no word of its own for it.
    union Above {
        Node *parent;
        NodeCollection *owner;
    } above_;
    QString text_;
    // A tree holds at most 32,767 nodes, so numbers, places and lists fit in half a word; the node then fits in
    // 40 bytes.
    std::uint16_t index_ = 0;
    std::uint16_t row_ = 0;
    // The node's list of children in the collection's table, counted from one; none for a node that never had any.
    std::uint16_t children_ = 0;
    // The node's pair of pictures among the program's.
    std::uint8_t picturePair_;
    bool isRoot_ : 1;
    bool expanded_ : 1 = false;
    bool removing_ : 1 = false;
    bool hasKey_ : 1 = false;
    SearchForm searchForm_ : 2 = SearchForm::Unknown;
};
