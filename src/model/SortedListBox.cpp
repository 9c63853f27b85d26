#include "model/SortedListBox.h"

#include <QCollator>

#include <algorithm>

void SortedListBox::addItem(const QString &text, qint32 itemData, quint32 flags)
{
    entries_.push_back({{text, itemData, flags}, std::nullopt});
}

void SortedListBox::clear()
{
    entries_.clear();
    ordered_ = 0;
}

const SortedListBox::Entry &SortedListBox::entry(int row) const
{
    putInOrder();
    return entries_.at(static_cast<std::size_t>(row)).entry;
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
    const auto added = entries_.begin() + static_cast<std::ptrdiff_t>(ordered_);
    for (auto it = added; it != entries_.end(); ++it)
        it->key = collator.sortKey(it->entry.text);
    auto before = [](const Keyed &a, const Keyed &b) { return a.key->compare(*b.key) < 0; };
    std::stable_sort(added, entries_.end(), before);
    std::inplace_merge(entries_.begin(), added, entries_.end(), before);
    ordered_ = entries_.size();
}
