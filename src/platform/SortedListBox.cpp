/*
 * Appends entries unsorted and puts them in order at the next read. The first ordered_ entries are
 * already sorted, so only the later ones are sorted and then merged in.
 */
#include "platform/SortedListBox.h"

#include <algorithm>

void SortedListBox::addItem(const QString &text, qint32 itemData, quint32 flags)
{
    entries_.push_back({text, itemData, flags});
}

void SortedListBox::clear()
{
    entries_.clear();
    ordered_ = 0;
}

const SortedListBox::Entry &SortedListBox::entry(int row) const
{
    putInOrder();
    return entries_.at(static_cast<std::size_t>(row));
}

void SortedListBox::putInOrder() const
{
    if (ordered_ == entries_.size())
        return;
    auto before = [](const Entry &a, const Entry &b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; };
    const auto added = entries_.begin() + static_cast<std::ptrdiff_t>(ordered_);
    // Both steps are stable: entries with equal text stay in the order they were added.
    std::stable_sort(added, entries_.end(), before);
    std::inplace_merge(entries_.begin(), added, entries_.end(), before);
    ordered_ = entries_.size();
}
