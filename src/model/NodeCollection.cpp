/*
 * Keeps a tree's nodes in number order in nodes_, and holds the child lists, key tables and
 * selection in step with it. The node numbered n stands at nodes_[n - 1], and a node's row_ is its
 * place in its parent's list or in roots_. A structural change checks its arguments, tells the
 * observer what is coming, updates lists and numbers, and then reports it done. Node's setters
 * climb to the root to find their collection and report through it. Nodes are built in slots of
 * fixed blocks, so growing the lists never moves them.
 */
#include "model/NodeCollection.h"

#include "model/NumberedError.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace {
// Room for one more, growing geometrically so that adding stays cheap in a large tree.
template<typename T>
void makeRoomForOne(std::vector<T> &v)
{
    // Capacity goes 0, 1, 3, 7 where the vector reserves just what is asked.
    if (v.size() == v.capacity())
        v.reserve(v.size() * 2 + 1);
}

// Read without a lock: a pair is written in full before the count that shows it, and never changes after.
struct PictureTable
{
    std::mutex adding;
    std::array<Node::Pictures, 256> pairs;
    std::atomic<std::size_t> count{0};
};

PictureTable &pictureTable()
{
    static PictureTable table;
    return table;
}

std::optional<std::uint8_t> findPictures(const PictureTable &table, const QString &image, const QString &expandedImage)
{
    // Acquire pairs with the release in findOrAddPictures: whoever sees the new count also sees
    // the pair written before it.
    const std::size_t count = table.count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        if (table.pairs[i].image == image && table.pairs[i].expandedImage == expandedImage)
            return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

std::uint8_t findOrAddPictures(const QString &image, const QString &expandedImage)
{
    PictureTable &table = pictureTable();
    if (const auto known = findPictures(table, image, expandedImage))
        return *known;
    const std::lock_guard<std::mutex> adding(table.adding);
    // Another thread may have added the same pair between the first search and the lock, so it is
    // searched for again.
    if (const auto known = findPictures(table, image, expandedImage))
        return *known;
    const std::size_t count = table.count.load(std::memory_order_relaxed);
    // With 256 pairs at most, the places run from 0 to 255 and fit in the byte a node has for
    // them.
    if (count == table.pairs.size())
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("The tree cannot show more than %1 pictures").arg(table.pairs.size()));
    table.pairs[count] = Node::Pictures{image, expandedImage};
    table.count.store(count + 1, std::memory_order_release);
    return static_cast<std::uint8_t>(count);
}
} // namespace

std::uint8_t Node::placeOfPictures(const QString &image, const QString &expandedImage)
{
    // The nodes of a tree are mostly made in a row with the same pictures, passed as the same shared texts: the
    // pair found last is asked first. The texts it holds keep theirs from being freed, so the same place in memory
    // is the same text.
    struct LastFound
    {
        QString image;
        QString expandedImage;
        std::uint8_t place = 0;
    };
    // One per thread, so that the shortcut needs no lock.
    thread_local LastFound last;
    const auto same = [](const QString &a, const QString &b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    // Before the first search last holds null texts and place 0, which may belong to another pair.
    // A null image is therefore never answered from here.
    if (!last.image.isNull() && same(image, last.image) && same(expandedImage, last.expandedImage))
        return last.place;
    const std::uint8_t place = findOrAddPictures(image, expandedImage);
    last = {image, expandedImage, place};
    return place;
}

const Node::Pictures &Node::picturesAt(std::uint8_t place)
{
    return pictureTable().pairs[place];
}

void Node::setText(const QString &text)
{
    if (text_ == text)
        return;
    text_ = text;
    // Folded means that the collection holds a copy under this node, so the copy is dropped before
    // the mark is reset.
    if (searchForm_ == SearchForm::Folded)
        owner().foldedOf_.remove(this);
    searchForm_ = SearchForm::Unknown;
    owner().changed(*this);
}

void Node::setExpandedImage(const QString &image)
{
    if (expandedImage() == image)
        return;
    // The pair is shared with other nodes, so it is not altered; the node is given the place of
    // another pair.
    picturePair_ = placeOfPictures(this->image(), image);
    owner().changed(*this);
}

const QString &Node::key() const
{
    // The result is a reference, so a node without a key needs a lasting empty text to refer to.
    static const QString none;
    return hasKey_ ? *owner().keyOf_.constFind(this) : none;
}

bool Node::isSelected() const
{
    return owner().selectedItem() == this;
}

void Node::setSelected(bool selected)
{
    if (selected)
        owner().select(this);
    else if (isSelected())
        owner().select(nullptr);
}

void Node::ensureVisible()
{
    owner().ensureVisible(*this);
}

// Takes a node number or a key. A relative that is neither must be handled before the call, as add
// does.
Node &NodeCollection::relativeNode(const NodeRelative &relative) const
{
    if (const int *index = std::get_if<int>(&relative))
        return item(*index);
    Node *node = findByKey(std::get<QString>(relative));
    if (!node)
        throw NumberedError(ErrorNumber::ElementNotFound, QStringLiteral("Element not found"));
    return *node;
}

Node &NodeCollection::add(const NodeRelative &relative, const QString &key, QString text, const QString &image)
{
    // Without a relative the new node becomes a root.
    Node *parent = std::holds_alternative<std::monostate>(relative) ? nullptr : &relativeNode(relative);
    if (!key.isEmpty() && keys_.contains(key))
        throw NumberedError(ErrorNumber::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    if (count() >= MaxCount)
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("The tree cannot hold more than %1 nodes").arg(MaxCount));

    std::vector<Node *> &siblings = parent ? childrenOf(*parent) : roots_;
    const int row = static_cast<int>(siblings.size());
    // Reserve first, so that nothing can fail once the observer has been told a row is coming.
    makeRoomForOne(nodes_);
    makeRoomForOne(siblings);
    const std::uint8_t shown = Node::placeOfPictures(image, {});
    Node &added = *new (takeSlot()) Node(*this, parent, std::move(text), shown);

    if (observer_)
        observer_->nodeAboutToBeAdded(parent, row);
    // The node is not in nodes_ yet, so its number is one more than the count.
    added.index_ = static_cast<std::uint16_t>(count() + 1);
    added.row_ = static_cast<std::uint16_t>(row);
    nodes_.push_back(&added);
    siblings.push_back(&added);
    if (!key.isEmpty()) {
        keys_.insert(key, &added);
        keyOf_.insert(&added, key);
        added.hasKey_ = true;
    }
    if (observer_)
        observer_->nodeAdded(added);
    return added;
}

// Adds one child per text in one step, from the given row on, and renumbers the nodes behind them.
void NodeCollection::insert(int parentIndex, int row, const std::vector<QString> &texts, const QString &image)
{
    Node &parent = item(parentIndex);
    if (texts.empty())
        return;
    if (nodes_.size() + texts.size() > static_cast<std::size_t>(MaxCount))
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("The tree cannot hold more than %1 nodes").arg(MaxCount));
    std::vector<Node *> &siblings = childrenOf(parent);
    if (row < 0 || static_cast<std::size_t>(row) > siblings.size())
        throw NumberedError(ErrorNumber::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    // Everything that can fail is done before the observer hears that rows are coming.
    nodes_.reserve(nodes_.size() + texts.size());
    siblings.reserve(siblings.size() + texts.size());
    const std::uint8_t shown = Node::placeOfPictures(image, {});
    const std::vector<void *> slots = takeSlots(texts.size());
    // The new nodes are numbered straight after the sibling above them, or after the parent at row
    // 0. A number is also the position just behind its node: under parent 4 at row 0, two texts go
    // in at position 4 and become 5 and 6, and the old 5 becomes 7.
    const Node &anchor = row > 0 ? *siblings[static_cast<std::size_t>(row - 1)] : parent;
    const auto at = static_cast<std::ptrdiff_t>(anchor.index_);
    const int last = row + static_cast<int>(texts.size()) - 1;

    if (observer_)
        observer_->nodesAboutToBeInserted(parent, row, last);
    std::vector<Node *> added;
    added.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        added.push_back(new (slots[i]) Node(*this, &parent, texts[i], shown));
    siblings.insert(siblings.begin() + row, added.begin(), added.end());
    // Rows before the insertion point are unaffected, and so are the numbers before it in the next
    // loop.
    for (auto r = static_cast<std::size_t>(row); r < siblings.size(); ++r)
        siblings[r]->row_ = static_cast<std::uint16_t>(r);
    nodes_.insert(nodes_.begin() + at, added.begin(), added.end());
    for (auto p = static_cast<std::size_t>(at); p < nodes_.size(); ++p)
        nodes_[p]->index_ = static_cast<std::uint16_t>(p + 1);
    if (observer_)
        observer_->nodesInserted(parent, row, last);
}

void NodeCollection::reserve(int nodes)
{
    nodes_.reserve(static_cast<std::size_t>(nodes));
}

void NodeCollection::reserveChildren(Node &parent, int children)
{
    std::vector<Node *> &list = childrenOf(parent);
    list.reserve(list.size() + static_cast<std::size_t>(children));
}

void NodeCollection::remove(int index)
{
    Node &doomed = item(index);
    // The selection goes before the rows do, so that a view cannot hand it on to a neighbour meanwhile.
    for (const Node *node = selected_; node; node = node->parent()) {
        // The selection is dropped when the selected node is the doomed one or lies anywhere
        // beneath it.
        if (node == &doomed) {
            select(nullptr);
            break;
        }
    }
    if (observer_)
        observer_->nodeAboutToBeRemoved(doomed);

    std::vector<Node *> &siblings = doomed.parent() ? childrenOf(*doomed.parent()) : roots_;
    siblings.erase(siblings.begin() + doomed.row_);
    for (auto row = static_cast<std::size_t>(doomed.row_); row < siblings.size(); ++row)
        siblings[row]->row_ = static_cast<std::uint16_t>(row);

    // The whole subtree is marked and its table entries are dropped while the nodes still exist,
    // as the tables are looked up by node and the child lists are needed to find them.
    for (Node *node : subtreeNodes(doomed)) {
        node->removing_ = true;
        if (node->hasKey_)
            keys_.remove(keyOf_.take(node));
        if (node->searchForm_ == SearchForm::Folded)
            foldedOf_.remove(node);
    }

    // A node is always added after its parent, so nothing before the subtree's root moves. One pass
    // from there keeps the survivors in their old order and gives them their new numbers.
    const auto first = nodes_.begin() + (doomed.index_ - 1);
    // With six nodes, removing 3 and its child 5 leaves 1 and 2 alone, turns 4 into 3 and 6 into
    // 4.
    auto kept = first;
    for (auto node = first; node != nodes_.end(); ++node) {
        if ((*node)->removing_) {
            destroy(*node);
            continue;
        }
        (*node)->index_ = static_cast<std::uint16_t>(kept - nodes_.begin() + 1);
        *kept++ = *node;
    }
    nodes_.erase(kept, nodes_.end());

    if (observer_)
        observer_->nodeRemoved();
}

// Gives the top node first and then its descendants level by level. The loop goes by position
// because the vector grows while it is read, which would invalidate an iterator. The order is not
// number order, so callers that need that sort or mark the nodes.
std::vector<Node *> NodeCollection::subtreeNodes(Node &top)
{
    std::vector<Node *> nodes{&top};
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes.insert(nodes.end(), nodes[i]->children().begin(), nodes[i]->children().end());
    return nodes;
}

NodeCollection::Subtree NodeCollection::subtree(int index) const
{
    Node &top = item(index);
    // In number order: every node of the subtree is marked, then the numbers from the top node's on are read.
    const std::vector<Node *> nodes = subtreeNodes(top);
    // One longer than the list, so that node numbers can index it directly from 1.
    std::vector<bool> inSubtree(nodes_.size() + 1, false);
    for (const Node *node : nodes)
        inSubtree[node->index_] = true;
    Subtree subtree;
    subtree.row = top.row_;
    subtree.nodes.reserve(nodes.size());
    // Descendants have higher numbers than the top node, so nothing before it needs to be looked
    // at.
    for (auto number = static_cast<std::size_t>(top.index_); number <= nodes_.size(); ++number) {
        if (!inSubtree[number])
            continue;
        const Node *node = nodes_[number - 1];
        // Parents are noted by number, with 0 for a root, because the node objects will be gone
        // when the subtree is restored.
        subtree.nodes.push_back({node->index_, node->parent() ? node->parent()->index_ : 0, node->text_, node->key(),
                                 node->picturePair_, node->expanded_});
    }
    return subtree;
}

// Undoes a removal: the nodes get back their old numbers, rows, keys and expanded state. The tree
// must be as it was right after the removal, since the saved numbers and the top node's row refer
// to that state.
void NodeCollection::restore(const Subtree &subtree)
{
    if (subtree.nodes.empty())
        return;
    const Subtree::Entry &topEntry = subtree.nodes.front();
    const std::size_t total = nodes_.size() + subtree.nodes.size();
    if (total > static_cast<std::size_t>(MaxCount))
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("The tree cannot hold more than %1 nodes").arg(MaxCount));
    // A parent is always older than its children, so the top node's parent keeps its number.
    Node *parent = topEntry.parentIndex ? &item(topEntry.parentIndex) : nullptr;
    // All keys are checked before the first node is made, so that a clash leaves the tree
    // unchanged.
    for (const Subtree::Entry &entry : subtree.nodes) {
        if (!entry.key.isEmpty() && keys_.contains(entry.key))
            throw NumberedError(ErrorNumber::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    }
    std::vector<Node *> &siblings = parent ? childrenOf(*parent) : roots_;
    // Everything that can fail is done before the observer hears that a row is coming.
    std::vector<Node *> merged;
    merged.reserve(total);
    siblings.reserve(siblings.size() + 1);
    const std::vector<void *> slots = takeSlots(subtree.nodes.size());

    if (observer_)
        observer_->nodeAboutToBeAdded(parent, subtree.row);
    auto entry = subtree.nodes.begin();
    auto kept = nodes_.begin();
    Node *top = nullptr;
    // Saved entries and surviving nodes are merged by number. With 3 and 5 saved and four
    // survivors, positions 1 and 2 take survivors, 3 the top node, 4 the old 3, 5 the child and 6
    // the old 4.
    for (std::size_t number = 1; number <= total; ++number) {
        if (entry != subtree.nodes.end() && static_cast<std::size_t>(entry->index) == number) {
            // A parent has a lower number than its children, so it is already in merged. Only the
            // top node hangs from a node that was never removed.
            Node *above = top ? merged[static_cast<std::size_t>(entry->parentIndex - 1)] : parent;
            Node &node = restoredNode(*entry, above, slots[static_cast<std::size_t>(entry - subtree.nodes.begin())]);
            if (top) {
                std::vector<Node *> &children = childrenOf(*above);
                // Children are appended as their numbers come up, which gives back their rows as
                // long as numbers rise with rows under one parent.
                node.row_ = static_cast<std::uint16_t>(children.size());
                children.push_back(&node);
            } else {
                top = &node;
            }
            merged.push_back(&node);
            ++entry;
        } else {
            merged.push_back(*kept++);
        }
        merged.back()->index_ = static_cast<std::uint16_t>(number);
    }
    nodes_ = std::move(merged);
    // The top node may have had siblings after it, so it goes in at its saved row and the rows
    // behind it are counted anew.
    siblings.insert(siblings.begin() + subtree.row, top);
    for (auto row = static_cast<std::size_t>(subtree.row); row < siblings.size(); ++row)
        siblings[row]->row_ = static_cast<std::uint16_t>(row);

    if (observer_) {
        observer_->nodeAdded(*top);
        // restoredNode sets the expanded state without telling anyone, so the observer hears of it
        // here, once all nodes are in place.
        for (Node *node : subtreeNodes(*top)) {
            if (node->expanded_)
                observer_->nodeExpandedChanged(*node);
        }
    }
}

// Builds a node in the given slot and enters its key in both tables. Its number and row are left
// for restore to set.
Node &NodeCollection::restoredNode(const Subtree::Entry &entry, Node *parent, void *slot)
{
    Node &node = *new (slot) Node(*this, parent, entry.text, entry.pictures);
    node.expanded_ = entry.expanded;
    if (!entry.key.isEmpty()) {
        keys_.insert(entry.key, &node);
        keyOf_.insert(&node, entry.key);
        node.hasKey_ = true;
    }
    return node;
}

// Moves a node with its subtree to a row under a parent, and returns the numbering that reverses
// the renumbering. Without a numbering the new numbers follow from the place; to undo, the caller
// moves the node back and passes the one it was given.
NodeCollection::Numbering NodeCollection::move(int index, int parentIndex, int row, const Numbering *numbering)
{
    Node &node = item(index);
    Node &parent = item(parentIndex);
    if (!node.parent())
        throw NumberedError(ErrorNumber::InvalidArgument, QStringLiteral("The top-level node cannot move"));
    // Climbing from the new parent must not meet the node, or the subtree would become a ring cut
    // off from its root.
    for (const Node *above = &parent; above; above = above->parent()) {
        if (above == &node)
            throw NumberedError(ErrorNumber::InvalidArgument, QStringLiteral("A node cannot move under itself"));
    }
    Node &oldParent = *node.parent();
    const bool sameParent = &oldParent == &parent;
    // The row counts the siblings without the node itself: among four children of the same parent,
    // rows 0 to 3 are allowed.
    const auto siblingsAfter = static_cast<int>(parent.children().size()) - (sameParent ? 1 : 0);
    if (row < 0 || row > siblingsAfter)
        throw NumberedError(ErrorNumber::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    if (sameParent && row == node.row_)
        return {};
    // The numbers are turned into nodes while they still mean the present order, and a bad number
    // throws before anything has moved.
    const std::vector<Node *> numbered = numbering ? numberedNodes(*numbering) : std::vector<Node *>();
    std::vector<Node *> &to = childrenOf(parent);
    makeRoomForOne(to);
    std::vector<Node *> before = nodes_;

    // The observer's row counts with the node still in its old place, so moving from row 1 to row
    // 3 under the same parent is reported as 4.
    if (observer_)
        observer_->nodeAboutToBeMoved(node, parent, sameParent && row > node.row_ ? row + 1 : row);
    // The old parent already has a list, so this call makes no new one and the reference in to is
    // not disturbed.
    std::vector<Node *> &from = childrenOf(oldParent);
    from.erase(from.begin() + node.row_);
    for (auto r = static_cast<std::size_t>(node.row_); r < from.size(); ++r)
        from[r]->row_ = static_cast<std::uint16_t>(r);
    to.insert(to.begin() + row, &node);
    for (auto r = static_cast<std::size_t>(row); r < to.size(); ++r)
        to[r]->row_ = static_cast<std::uint16_t>(r);
    // Roots were refused above, so the union holds a parent here and not the collection.
    node.above_.parent = &parent;
    if (!numbering) {
        std::vector<Node *> moved = subtreeNodes(node);
        // Sorting by the old numbers keeps the moved nodes in their order among themselves, each
        // parent before its children.
        std::sort(moved.begin(), moved.end(), [](const Node *a, const Node *b) { return a->index_ < b->index_; });
        placeAfter(moved, row > 0 ? *to[static_cast<std::size_t>(row - 1)] : parent);
    }
    Numbering back = renumber(before, numbering, numbered);
    if (observer_)
        observer_->nodeMoved(node);
    return back;
}

// Each entry of rows names the old row of the child that goes there: 2, 0, 1 turns A, B, C into C,
// A, B. The numbering works as in move.
NodeCollection::Numbering NodeCollection::reorder(int parentIndex, const std::vector<int> &rows,
                                                  const Numbering *numbering)
{
    Node &parent = item(parentIndex);
    const std::vector<Node *> &children = parent.children();
    std::vector<bool> seen(children.size(), false);
    for (int row : rows) {
        // Equal sizes, rows within range and no row seen twice together mean that each child
        // appears exactly once.
        if (rows.size() != children.size() || row < 0 || static_cast<std::size_t>(row) >= children.size() ||
            seen[static_cast<std::size_t>(row)])
            throw NumberedError(ErrorNumber::InvalidArgument, QStringLiteral("Not an order of the children"));
        seen[static_cast<std::size_t>(row)] = true;
    }
    bool unchanged = true;
    for (std::size_t r = 0; r < rows.size(); ++r)
        unchanged = unchanged && rows[r] == static_cast<int>(r);
    if (unchanged)
        return {};
    const std::vector<Node *> numbered = numbering ? numberedNodes(*numbering) : std::vector<Node *>();
    // children refers to the very list that is replaced below, so the new order is collected apart
    // from it.
    std::vector<Node *> ordered;
    ordered.reserve(children.size());
    for (int row : rows)
        ordered.push_back(children[static_cast<std::size_t>(row)]);
    std::vector<Node *> before = nodes_;

    if (observer_)
        observer_->childrenAboutToBeReordered(parent);
    std::vector<Node *> &list = childrenOf(parent);
    list = ordered;
    for (std::size_t r = 0; r < list.size(); ++r)
        list[r]->row_ = static_cast<std::uint16_t>(r);
    if (!numbering) {
        // Each child takes its whole subtree along, so afterwards the subtrees are numbered one
        // after another, directly behind the parent.
        std::vector<Node *> moved;
        for (Node *child : list) {
            std::vector<Node *> subtree = subtreeNodes(*child);
            std::sort(subtree.begin(), subtree.end(),
                      [](const Node *a, const Node *b) { return a->index_ < b->index_; });
            moved.insert(moved.end(), subtree.begin(), subtree.end());
        }
        placeAfter(moved, parent);
    }
    Numbering back = renumber(before, numbering, numbered);
    if (observer_)
        observer_->childrenReordered(parent);
    return back;
}

std::vector<Node *> NodeCollection::numberedNodes(const Numbering &numbering) const
{
    // This is one past the last number the span covers: three numbers from 3 on give 6, which a
    // tree of five nodes still allows.
    const auto last = static_cast<std::size_t>(numbering.first) + numbering.numbers.size();
    if (numbering.first < 1 || last > nodes_.size() + 1)
        throw NumberedError(ErrorNumber::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    std::vector<Node *> nodes;
    nodes.reserve(numbering.numbers.size());
    for (std::uint16_t number : numbering.numbers)
        nodes.push_back(&item(number));
    return nodes;
}

// Rebuilds nodes_ with the moved nodes directly behind the anchor. index_ stays as it was until
// renumber runs.
void NodeCollection::placeAfter(const std::vector<Node *> &moved, const Node &anchor)
{
    // removing_ serves as a passing mark here and must be cleared again, or the next remove would
    // destroy these nodes too.
    for (Node *node : moved)
        node->removing_ = true;
    std::vector<Node *> order;
    order.reserve(nodes_.size());
    for (Node *node : nodes_) {
        if (node->removing_)
            continue;
        order.push_back(node);
        // The anchor must not be one of the moved nodes: it would be skipped above, and they would
        // drop out of the list.
        if (node == &anchor)
            order.insert(order.end(), moved.begin(), moved.end());
    }
    for (Node *node : moved)
        node->removing_ = false;
    nodes_ = std::move(order);
}

// Gives nodes their numbers by position and returns what reverses it. If A, B, C became C, A, B,
// the result starts at 1 and holds 2, 3, 1, the new numbers of A, B and C; looked up in that
// order, they give A, B, C again.
NodeCollection::Numbering NodeCollection::renumber(const std::vector<Node *> &before, const Numbering *numbering,
                                                   const std::vector<Node *> &numbered)
{
    if (numbering)
        std::copy(numbered.begin(), numbered.end(), nodes_.begin() + (numbering->first - 1));
    // Only the span between the first and the last difference is renumbered and recorded. If
    // nothing differs, the span is empty.
    std::size_t first = 0;
    while (first < nodes_.size() && nodes_[first] == before[first])
        ++first;
    std::size_t end = nodes_.size();
    while (end > first && nodes_[end - 1] == before[end - 1])
        --end;
    for (std::size_t p = first; p < end; ++p)
        nodes_[p]->index_ = static_cast<std::uint16_t>(p + 1);
    Numbering back{static_cast<int>(first) + 1, {}};
    back.numbers.reserve(end - first);
    // This reads the new numbers through the old order, so it must follow the loop that assigns
    // them.
    for (std::size_t p = first; p < end; ++p)
        back.numbers.push_back(before[p]->index_);
    return back;
}

void NodeCollection::putExpanded(Node &node, bool expanded)
{
    if (node.expanded_ == expanded)
        return;
    node.expanded_ = expanded;
    if (observer_)
        observer_->nodeExpandedChanged(node);
}

void NodeCollection::clear()
{
    if (observer_)
        observer_->aboutToClear();
    // Everything that points to nodes is emptied before the nodes are destroyed.
    selected_ = nullptr;
    keys_.clear();
    keyOf_.clear();
    foldedOf_.clear();
    roots_.clear();
    // The texts are taken out of the nodes, so this must come before destroyAll.
    releaseTexts();
    destroyAll();
    if (observer_)
        observer_->cleared();
}

void NodeCollection::releaseTexts()
{
    // An earlier thread must be joined first, since assigning to a std::thread that is still
    // joinable ends the program.
    finishReleasing();
    if (nodes_.size() < releasedApart)
        return;
    // Giving back tens of thousands of texts takes milliseconds that nobody need wait for: they and the lists
    // of children go to a thread of their own, and the nodes are left with nothing to give back.
    auto released = std::make_unique<Released>();
    released->texts.reserve(nodes_.size());
    for (Node *node : nodes_)
        released->texts.push_back(std::move(node->text_));
    released->lists = std::exchange(childLists_, {});
    try {
        // The thread owns the batch alone, so it shares nothing with the nodes that are destroyed
        // or refilled meanwhile.
        releasing_ = std::thread([released = std::move(released)]() mutable { released.reset(); });
    } catch (const std::system_error &) {
        // The texts go here and now, with the thread that could not start.
    }
}

void NodeCollection::finishReleasing()
{
    if (releasing_.joinable())
        releasing_.join();
}

// Clears the tree and lets build fill it with the observer detached, so that a view sees one reset
// instead of a call per node.
void NodeCollection::replaceAll(const std::function<void()> &build)
{
    Observer *observer = std::exchange(observer_, nullptr);
    if (observer)
        observer->aboutToClear();
    auto tellObserver = [&] {
        observer_ = observer;
        if (observer_) {
            observer_->cleared();
            // Selections made during build went unreported, so the final one is told here, even
            // when it is none.
            observer_->selectedNodeChanged(selected_);
        }
    };
    try {
        clear();
        build();
    } catch (...) {
        // If build throws, the observer is attached again and told before the exception goes on,
        // and the tree keeps what was built so far.
        tellObserver();
        throw;
    }
    tellObserver();
}

NodeCollection::~NodeCollection()
{
    // A std::thread destroyed while joinable ends the program, so the texts' thread is waited for.
    finishReleasing();
    destroyAll();
}

void *NodeCollection::takeSlot()
{
    // Slots of removed nodes are used up first, then the rest of the current block, then the next
    // one.
    if (FreeSlot *slot = freeSlots_) {
        freeSlots_ = slot->next;
        return slot;
    }
    if (slotsTakenInLastBlock_ == slotsPerBlock) {
        // Blocks kept by destroyAll are used again before a new one is allocated.
        if (blocksInUse_ == blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<NodeSlot[]>(slotsPerBlock));
        ++blocksInUse_;
        slotsTakenInLastBlock_ = 0;
    }
    return &blocks_[blocksInUse_ - 1][slotsTakenInLastBlock_++];
}

std::vector<void *> NodeCollection::takeSlots(std::size_t count)
{
    std::vector<void *> slots;
    slots.reserve(count);
    try {
        for (std::size_t i = 0; i < count; ++i)
            slots.push_back(takeSlot());
    } catch (...) {
        // Slots already taken go back on the free list, so that a failed allocation loses none of
        // them.
        for (void *slot : slots)
            freeSlots_ = new (slot) FreeSlot{freeSlots_};
        throw;
    }
    return slots;
}

// Gives a parent's list, and assigns it one on first use. children_ counts from one, so 0 means no
// list, and list 1 is at position 0.
std::vector<Node *> &NodeCollection::childrenOf(Node &parent)
{
    if (!parent.children_) {
        // The number of a destroyed node's list is used again; destroy left that list empty.
        if (!freeLists_.empty()) {
            parent.children_ = freeLists_.back();
            freeLists_.pop_back();
        } else {
            childLists_.emplace_back();
            parent.children_ = static_cast<std::uint16_t>(childLists_.size());
        }
    }
    return childLists_[parent.children_ - 1u];
}

// Only a folded form is stored with a text. Folded and an entry in foldedOf_ go together, which
// setText and remove rely on.
void NodeCollection::keepSearchForm(Node &node, SearchForm form, QString folded)
{
    node.searchForm_ = form;
    if (form == SearchForm::Folded)
        foldedOf_.insert(&node, std::move(folded));
}

void NodeCollection::destroy(Node *node)
{
    if (node->children_) {
        // Its room goes too: a removed category of thousands of items leaves no list that size behind.
        std::vector<Node *>().swap(childLists_[node->children_ - 1u]);
        // The list's number is read and handed back before the destructor runs, as the node is
        // gone after it.
        freeLists_.push_back(node->children_);
    }
    node->~Node();
    // The free list's link is written into the freed slot itself, so giving a slot back allocates
    // nothing.
    freeSlots_ = new (static_cast<void *>(node)) FreeSlot{freeSlots_};
}

void NodeCollection::destroyAll()
{
    for (Node *node : nodes_)
        node->~Node();
    nodes_.clear();
    childLists_.clear();
    freeLists_.clear();
    // The blocks stay for the listing that usually follows, as Open clears and refills the tree.
    blocksInUse_ = 0;
    // Marked as full, so that the next takeSlot moves on to the first block.
    slotsTakenInLastBlock_ = slotsPerBlock;
    // The old free slots lie inside blocks that are now handed out from the start, so keeping the
    // list would give the same slot out twice.
    freeSlots_ = nullptr;
}

Node &NodeCollection::item(int index) const
{
    // Numbers start at 1, so 0, which stands elsewhere for no node, is refused like a number past
    // the end.
    if (index < 1 || index > count())
        throw NumberedError(ErrorNumber::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    return *nodes_[static_cast<std::size_t>(index - 1)];
}

void NodeCollection::setFocus()
{
    if (observer_)
        observer_->setFocusCalled();
}

void NodeCollection::startLabelEdit(Node &node)
{
    if (observer_)
        observer_->labelEditStarted(node);
}

void NodeCollection::select(Node *node)
{
    if (selected_ == node)
        return;
    selected_ = node;
    if (observer_)
        observer_->selectedNodeChanged(node);
}

void NodeCollection::changed(Node &node)
{
    if (observer_)
        observer_->nodeChanged(node);
}

void NodeCollection::ensureVisible(Node &node)
{
    // The ancestors are expanded without a call for each; the observer gets only the one call
    // below.
    for (Node *ancestor = node.parent(); ancestor; ancestor = ancestor->parent())
        ancestor->expanded_ = true;
    if (observer_)
        observer_->ensureVisibleCalled(node);
}
