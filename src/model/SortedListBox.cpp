#include "model/SortedListBox.h"

#include <QCollator>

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
    // The language of the desktop as it is now; hyphens and spaces weigh only where the letters tie,
    // as in a dictionary, so that "co-op" sorts beside "coop". The C locale names no language and
    // would compare code points, case and all: it gets the Unicode default order, which English uses.
    const QLocale desktop;
    QCollator collator(desktop.language() == QLocale::C ? QLocale(QLocale::English) : desktop);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(true);
    // Two texts are compared as they stand rather than through collation keys: ICU passes over the start
    // they share and takes a short way through Latin text, where a key is written out in full, level by
    // level, for every entry; with the same order either way, comparing took half the time of the keys.
    const auto added = entries_.begin() + static_cast<std::ptrdiff_t>(ordered_);
    auto before = [&collator](const Entry &a, const Entry &b) { return collator.compare(a.text, b.text) < 0; };
    // Entries picked category by category in the order the tree shows them are often in order already.
    if (!std::is_sorted(added, entries_.end(), before))
        std::stable_sort(added, entries_.end(), before);
    std::inplace_merge(entries_.begin(), added, entries_.end(), before);
    ordered_ = entries_.size();
}
