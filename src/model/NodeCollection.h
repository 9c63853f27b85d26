#pragma once

#include "model/Node.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

// Where a new node goes: nowhere (a root), or as the last child of the node with a given number or key.
using NodeRelative = std::variant<std::monostate, int, QString>;

// The tree control's node collection. Node numbers are positions in adding order, renumbered
// without gaps when nodes are removed, and limited to the 16-bit range the listing files store.
class NodeCollection
{
public:
    static constexpr int MaxCount = 32767;
    static_assert(MaxCount <= UINT16_MAX, "a node keeps its number in 16 bits");
    static_assert(sizeof(Node) <= 40, "a listing's tens of thousands of nodes stay small");

    // Told of every change, so that a view can follow without keeping a copy of the tree.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void nodeAboutToBeAdded(Node *parent, int row) = 0;
        virtual void nodeAdded(Node &node) = 0;
        virtual void nodeAboutToBeRemoved(Node &node) = 0;
        virtual void nodeRemoved() = 0;
        // The node with its subtree goes to be the row-th child of the new parent, row counted as the parent's
        // children stand before the move.
        // Children from first to last, all new, arrive under the parent at once.
        virtual void nodesAboutToBeInserted(Node &parent, int first, int last) = 0;
        virtual void nodesInserted(Node &parent, int first, int last) = 0;
        virtual void nodeAboutToBeMoved(Node &node, Node &newParent, int row) = 0;
        virtual void nodeMoved(Node &node) = 0;
        virtual void childrenAboutToBeReordered(Node &parent) = 0;
        virtual void childrenReordered(Node &parent) = 0;
        virtual void aboutToClear() = 0;
        virtual void cleared() = 0;
        virtual void nodeChanged(Node &node) = 0;
        // The collection expanded or collapsed a node of its own accord (not at the view's report).
        virtual void nodeExpandedChanged(Node &node) = 0;
        virtual void selectedNodeChanged(Node *node) = 0;
        virtual void ensureVisibleCalled(Node &node) = 0;
        virtual void labelEditStarted(Node &node) = 0;
        virtual void setFocusCalled() = 0;
    };

    // Everything a node's subtree holds, enough to put it back exactly where it was, with the same numbers.
    struct Subtree
    {
        // Small, for a removed category may hold tens of thousands: its pictures as their place in the table.
        struct Entry
        {
            int index;
            int parentIndex;
            QString text;
            QString key;
            std::uint8_t pictures;
            bool expanded;
        };
        // The top node's place among its parent's children.
        int row = 0;
        // The top node first, then the rest, in number order.
        std::vector<Entry> nodes;
    };

    // Which nodes held a run of numbers before a move or a reordering, each named by its number after it: enough
    // to give every node its old number back when the change is taken back.
    struct Numbering
    {
        int first = 0;
        std::vector<std::uint16_t> numbers;
    };

    NodeCollection() = default;
    ~NodeCollection();
    NodeCollection(const NodeCollection &) = delete;
    NodeCollection &operator=(const NodeCollection &) = delete;

    void setObserver(Observer *observer) { observer_ = observer; }

    // Adds a node as the last child of the relative (or as a root). Throws NumberedError, changing
    // nothing, when the relative does not exist, the key is taken or the collection is full.
    Node &add(const NodeRelative &relative, const QString &key, QString text, const QString &image);
    // Adds a node for each text, from the row-th child of the parent on, all with the picture and no key. They take
    // the numbers right after the new previous sibling (or the parent), so that numbers keep following the order
    // of siblings; the nodes after them move up. Throws NumberedError, changing nothing, when they do not fit.
    void insert(int parentIndex, int row, const std::vector<QString> &texts, const QString &image);
    // Makes room for that many nodes in all, and for that many children of the parent, so that a tree built
    // from a file allocates each list once.
    void reserve(int nodes);
    void reserveChildren(Node &parent, int children);
    // Removes the node with that number and its whole subtree; the rest are renumbered in order.
    void remove(int index);
    // The node with that number and everything under it, as remove would take it away.
    Subtree subtree(int index) const;
    // Puts back a subtree that remove took away from the tree as it is now: every node of it takes its old
    // number again, and the nodes after it move up to theirs.
    void restore(const Subtree &subtree);
    // Moves the node with everything under it to be the row-th child of the new parent, row counted among the
    // parent's children without the node. Unless told the numbers to give, the moved nodes take the numbers right
    // after the new previous sibling (or the parent), so that numbers keep following the order of siblings with
    // every parent older than its children; the other nodes keep their order. Gives back the numbering before.
    Numbering move(int index, int parentIndex, int row, const Numbering *numbering = nullptr);
    // Puts the parent's children in the order of these present rows (each once); unless told the numbers to give,
    // each child with its subtree then takes the numbers after the parent's, in that order.
    Numbering reorder(int parentIndex, const std::vector<int> &rows, const Numbering *numbering = nullptr);
    void clear();
    // Empties the tree and runs build to fill it again; the observer hears of it as one reset rather
    // than node by node, then of the selected node.
    void replaceAll(const std::function<void()> &build);

    int count() const { return static_cast<int>(nodes_.size()); }
    Node &item(int index) const;
    Node *findByKey(const QString &key) const { return keys_.value(key, nullptr); }
    Node *selectedItem() const { return selected_; }
    const std::vector<Node *> &roots() const { return roots_; }

    // Moves the keyboard focus to the tree.
    void setFocus();
    // Opens the in-place editor on the node's label, its text selected, so that typing replaces it.
    void startLabelEdit(Node &node);

    // The view reports the person's expanding and collapsing here.
    void setExpanded(Node &node, bool expanded) { node.expanded_ = expanded; }
    // Expands or collapses a node for the program, as when a change is undone; the view follows.
    void putExpanded(Node &node, bool expanded);

    // Find's form of the node's text (Node.h), kept with the node until its text changes.
    SearchForm searchForm(const Node &node) const { return node.searchForm_; }
    const QString &foldedText(const Node &node) const { return *foldedOf_.constFind(&node); }
    void keepSearchForm(Node &node, SearchForm form, QString folded = {});

    // The node and every node under it, the node first, each parent before its children.
    static std::vector<Node *> subtreeNodes(Node &top);

private:
    friend class Node;
    void select(Node *node);
    void changed(Node &node);
    void ensureVisible(Node &node);
    Node &relativeNode(const NodeRelative &relative) const;
    // The nodes that a numbering names, looked up before the tree changes.
    std::vector<Node *> numberedNodes(const Numbering &numbering) const;
    // Gives the nodes their numbers in the order now in nodes_, or the numbered nodes theirs, and tells which
    // nodes held the numbers that changed.
    Numbering renumber(const std::vector<Node *> &before, const Numbering *numbering,
                       const std::vector<Node *> &numbered);
    // Takes the nodes out of the number order and puts them back, in their order, after the anchor.
    void placeAfter(const std::vector<Node *> &moved, const Node &anchor);

    // Nodes are made in blocks: a listing of tens of thousands costs one allocation per block, not one
    // per node, and no allocator's bookkeeping per node. A removed node's place is used again.
    struct NodeSlot
    {
        alignas(Node) std::byte bytes[sizeof(Node)];
    };
    struct FreeSlot
    {
        FreeSlot *next;
    };
    static constexpr std::size_t slotsPerBlock = 1024;
    void *takeSlot();
    // Takes count slots, or none when memory runs out part-way.
    std::vector<void *> takeSlots(std::size_t count);
    // The parent's list of children, made when it has none.
    std::vector<Node *> &childrenOf(Node &parent);
    // A node of a subtree put back, made in slot under parent, with its key; not yet among its siblings.
    Node &restoredNode(const Subtree::Entry &entry, Node *parent, void *slot);
    void destroy(Node *node);
    void destroyAll();
    // Before a large tree is destroyed, its texts and lists of children are taken from it and given back on a
    // thread of its own, joined before the next clearing and when the collection goes.
    void releaseTexts();
    void finishReleasing();
    struct Released
    {
        std::vector<QString> texts;
        std::deque<std::vector<Node *>> lists;
    };
    static constexpr std::size_t releasedApart = 4096;

    std::vector<Node *> nodes_;
    std::vector<Node *> roots_;
    QHash<QString, Node *> keys_;
    QHash<const Node *, QString> keyOf_;
    QHash<const Node *, QString> foldedOf_;
    // A deque, so that a list stays where it is while others are made.
    std::deque<std::vector<Node *>> childLists_;
    std::vector<std::uint16_t> freeLists_;
    std::vector<std::unique_ptr<NodeSlot[]>> blocks_;
    std::size_t blocksInUse_ = 0;
    std::size_t slotsTakenInLastBlock_ = slotsPerBlock;
    FreeSlot *freeSlots_ = nullptr;
    Node *selected_ = nullptr;
    Observer *observer_ = nullptr;
    std::thread releasing_;
};

inline const std::vector<Node *> &Node::children() const
{
    return children_ ? owner().childLists_[children_ - 1u] : noChildren;
}
