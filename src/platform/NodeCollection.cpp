/*
 * Keeps the tree's nodes in one owning list, in the order they were added, beside child lists, a
 * root list and a key lookup that point at the same nodes. Each change updates these structures
 * together and tells the observer, if one is set. Node's own setters go through the owner for that
 * reason. A bulk rebuild silences the observer and reports a single reset.
 */
#include "platform/NodeCollection.h"

#include "platform/NumberedError.h"

#include <utility>

namespace {
// Room for one more, growing geometrically so that adding stays cheap in a large tree.
template<typename T>
void makeRoomForOne(std::vector<T> &v)
{
    // A full vector of 3 reserves 7. The + 1 gets an empty vector started, since doubling 0 stays
    // 0.
    if (v.size() == v.capacity())
        v.reserve(v.size() * 2 + 1);
}
} // namespace

void Node::setText(const QString &text)
{
    if (text_ == text)
        return;
    text_ = text;
    owner_.changed(*this);
}

void Node::setExpandedImage(const QString &image)
{
    if (expandedImage_ == image)
        return;
    expandedImage_ = image;
    owner_.changed(*this);
}

bool Node::isSelected() const
{
    return owner_.selectedItem() == this;
}

void Node::setSelected(bool selected)
{
    // Deselecting a node that is not the selected one leaves the present selection alone.
    if (selected)
        owner_.select(this);
    else if (isSelected())
        owner_.select(nullptr);
}

void Node::ensureVisible()
{
    owner_.ensureVisible(*this);
}

// Takes a node number or a key. An empty relative would make std::get throw, so add() deals with
// that case first.
Node &NodeCollection::relativeNode(const NodeRelative &relative) const
{
    if (const int *index = std::get_if<int>(&relative))
        return item(*index);
    Node *node = findByKey(std::get<QString>(relative));
    if (!node)
        throw NumberedError(ErrorNumber::ElementNotFound, QStringLiteral("Element not found"));
    return *node;
}

Node &NodeCollection::add(const NodeRelative &relative, const QString &key, const QString &text, const QString &image)
{
    // Every check comes before the first change, so an error leaves the tree as it was. No
    // relative means a new root.
    Node *parent = std::holds_alternative<std::monostate>(relative) ? nullptr : &relativeNode(relative);
    // Empty keys are neither checked nor recorded, so many nodes can go without one.
    if (!key.isEmpty() && keys_.contains(key))
        throw NumberedError(ErrorNumber::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    if (count() >= MaxCount)
        throw NumberedError(ErrorNumber::Overflow,
                            QStringLiteral("The tree cannot hold more than %1 nodes").arg(MaxCount));

    std::vector<Node *> &siblings = parent ? parent->children_ : roots_;
    const int row = static_cast<int>(siblings.size());
    // Reserve first, so that nothing can fail once the observer has been told a row is coming.
    makeRoomForOne(nodes_);
    makeRoomForOne(siblings);
    // std::make_unique cannot reach the private constructor, hence the plain new.
    auto node = std::unique_ptr<Node>(new Node(*this, parent, key, text, image));

    if (observer_)
        observer_->nodeAboutToBeAdded(parent, row);
    // Taken before the move below, which leaves the pointer in node empty.
    Node &added = *node;
    // Must be read before the push. A node's place in nodes_ is index_ - 1: with 4 nodes present
    // the new one gets number 5 and place 4.
    added.index_ = count() + 1;
    added.row_ = row;
    nodes_.push_back(std::move(node));
    siblings.push_back(&added);
    if (!key.isEmpty())
        keys_.insert(key, &added);
    if (observer_)
        observer_->nodeAdded(added);
    return added;
}

void NodeCollection::remove(int index)
{
    Node &doomed = item(index);
    // The selection goes before the rows do, so that a view cannot hand it on to a neighbour meanwhile.
    for (const Node *node = selected_; node; node = node->parent_) {
        // Walking up from the selected node shows whether it is the doomed node or lies somewhere
        // under it.
        if (node == &doomed) {
            select(nullptr);
            break;
        }
    }
    if (observer_)
        observer_->nodeAboutToBeRemoved(doomed);

    std::vector<Node *> &siblings = doomed.parent_ ? doomed.parent_->children_ : roots_;
    // row_ gives the place without a search. The later siblings then move up: taking row 1 out of
    // 4 turns rows 2 and 3 into 1 and 2.
    siblings.erase(siblings.begin() + doomed.row_);
    for (auto row = static_cast<std::size_t>(doomed.row_); row < siblings.size(); ++row)
        siblings[row]->row_ = static_cast<int>(row);

    // Marks the whole subtree and drops its keys while the nodes still exist. The explicit stack
    // keeps a deep tree from using up the call stack.
    std::vector<Node *> pending{&doomed};
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        node->removing_ = true;
        if (!node->key_.isEmpty())
            keys_.remove(node->key_);
        pending.insert(pending.end(), node->children_.begin(), node->children_.end());
    }

    // A node is always added after its parent, so nothing before the subtree's root moves. One pass
    // from there keeps the survivors in their old order and gives them their new numbers.
    const auto first = nodes_.begin() + (doomed.index_ - 1);
    // With nodes 1 to 5, where 2 is doomed and 4 is its child, node 3 becomes 2 and node 5 becomes
    // 3; the two places left at the end are erased.
    auto kept = first;
    for (auto node = first; node != nodes_.end(); ++node) {
        if ((*node)->removing_)
            continue;
        (*node)->index_ = static_cast<int>(kept - nodes_.begin()) + 1;
        if (kept != node)
            *kept = std::move(*node);
        ++kept;
    }
    nodes_.erase(kept, nodes_.end());

    if (observer_)
        observer_->nodeRemoved();
}

// Reports only the clearing itself: the selection is dropped without a selectedNodeChanged().
void NodeCollection::clear()
{
    if (observer_)
        observer_->aboutToClear();
    selected_ = nullptr;
    keys_.clear();
    roots_.clear();
    nodes_.clear();
    if (observer_)
        observer_->cleared();
}

void NodeCollection::replaceAll(const std::function<void()> &build)
{
    // With observer_ null, whatever build() adds or selects is reported to nobody.
    Observer *observer = std::exchange(observer_, nullptr);
    if (observer)
        observer->aboutToClear();
    // Runs after success and failure alike, so the observer is always put back and sees whatever
    // nodes build() managed to add. The selection is reported even when null, as select() was
    // silent meanwhile.
    auto tellObserver = [&] {
        observer_ = observer;
        if (observer_) {
            observer_->cleared();
            observer_->selectedNodeChanged(selected_);
        }
    };
    try {
        clear();
        build();
    } catch (...) {
        tellObserver();
        throw;
    }
    tellObserver();
}

Node &NodeCollection::item(int index) const
{
    if (index < 1 || index > count())
        throw NumberedError(ErrorNumber::IndexOutOfBounds, QStringLiteral("Index out of bounds"));
    return *nodes_[static_cast<std::size_t>(index - 1)];
}

void NodeCollection::setFocus()
{
    if (observer_)
        observer_->setFocusCalled();
}

void NodeCollection::select(Node *node)
{
    // Stops a view that answers a selection notice by selecting the same node from starting
    // another round.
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
    // Only the ancestors are expanded, not the node itself, and no nodeChanged() is sent for them.
    for (Node *ancestor = node.parent_; ancestor; ancestor = ancestor->parent_)
        ancestor->expanded_ = true;
    if (observer_)
        observer_->ensureVisibleCalled(node);
}
