#include "document/ListingHistory.h"

ListingHistory::ListingHistory(bool &bSaved)
    : bSaved_(bSaved)
{
    QObject::connect(&stack_, &QUndoStack::indexChanged, [this](int index) { indexChanged(index); });
}

bool ListingChange::mergeWith(const QUndoCommand *next)
{
    const auto &change = *static_cast<const ListingChange *>(next);
    if (!absorb(change))
        return false;
    // The step now ends with the tree as the absorbed change left it.
    changesTree_ = changesTree_ || change.changesTree_;
    treeAfter_ = change.treeAfter_;
    return true;
}

void ListingHistory::push(ListingChange *change)
{
    change->treeBefore_ = treeAt(stack_.index());
    change->treeAfter_ = change->changesTree_ ? nextTree_++ : change->treeBefore_;
    stack_.push(change);
}

void ListingHistory::startAfresh()
{
    // The tree as it is now gets its number first, so that emptying the stack finds it unchanged.
    firstTree_ = nextTree_++;
    currentTree_ = firstTree_;
    savedTree_ = bSaved_ ? firstTree_ : neverSaved;
    stack_.clear();
}

void ListingHistory::markSaved()
{
    savedTree_ = treeAt(stack_.index());
    bSaved_ = true;
}

std::uint64_t ListingHistory::treeAt(int index) const
{
    if (index == 0)
        return firstTree_;
    return static_cast<const ListingChange *>(stack_.command(index - 1))->treeAfter_;
}

void ListingHistory::indexChanged(int index)
{
    // Only a step that changes the tree can change whether it is the saved one: the Selected List's changes
    // leave the flag as they found it.
    const std::uint64_t tree = treeAt(index);
    if (tree == currentTree_)
        return;
    currentTree_ = tree;
    bSaved_ = tree == savedTree_;
}
