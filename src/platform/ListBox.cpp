/*
 * Keeps the entries of a list box, their selection marks and the current row, and tells an
 * observer, when one is set, about added or replaced entries and changed marks. Notices about
 * entries come in pairs, one before the vector changes and one after. listIndexChanged is sent
 * only by setListIndex.
 */
#include "platform/ListBox.h"

#include "platform/NumberedError.h"

#include <algorithm>

namespace {
void checkRow(int row, int count)
{
    if (row < 0 || row >= count)
        throw NumberedError(ErrorNumber::InvalidIndex, QStringLiteral("Invalid property array index"));
}
} // namespace

int ListBox::addItem(const QString &text, qint32 itemData, quint32 flags)
{
    const int row = count();
    if (observer_)
        observer_->entryAboutToBeAdded(row);
    entries_.push_back({text, itemData, flags, false});
    if (observer_)
        observer_->entryAdded();
    return row;
}

void ListBox::removeSelected()
{
    const auto isSelected = [](const Entry &entry) { return entry.selected; };
    // With nothing selected the observer is not put through a replacement.
    if (std::none_of(entries_.begin(), entries_.end(), isSelected))
        return;
    // Worked out before the erase, while the old positions still hold. With row 5 current and rows
    // 1 and 3 selected, the current row becomes 3; if row 5 is itself selected, it becomes -1.
    if (listIndex_ >= 0) {
        const auto current = entries_.begin() + listIndex_;
        listIndex_ = current->selected
                         ? -1
                         : listIndex_ - static_cast<int>(std::count_if(entries_.begin(), current, isSelected));
    }
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), isSelected), entries_.end());
    if (observer_)
        observer_->entriesReplaced();
}

void ListBox::clear()
{
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    entries_.clear();
    listIndex_ = -1;
    if (observer_)
        observer_->entriesReplaced();
}

void ListBox::replaceAll(std::vector<Entry> entries, int listIndex)
{
    // Checked against the new entries before anything changes, so a bad index leaves the old list
    // whole.
    if (listIndex != -1)
        checkRow(listIndex, static_cast<int>(entries.size()));
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    entries_ = std::move(entries);
    listIndex_ = listIndex;
    if (!observer_)
        return;
    // Selection marks follow once the new rows are in place, since a row number sent earlier would
    // refer to the old list.
    observer_->entriesReplaced();
    for (int row = 0; row < count(); ++row) {
        if (entries_[static_cast<std::size_t>(row)].selected)
            observer_->selectionChanged(row);
    }
}

const ListBox::Entry &ListBox::entry(int row) const
{
    checkRow(row, count());
    return entries_[static_cast<std::size_t>(row)];
}

void ListBox::setEntryData(int row, qint32 itemData, quint32 flags)
{
    checkRow(row, count());
    Entry &changed = entries_[static_cast<std::size_t>(row)];
    changed.itemData = itemData;
    changed.flags = flags;
}

void ListBox::setSelected(int row, bool selected)
{
    checkRow(row, count());
    Entry &changed = entries_[static_cast<std::size_t>(row)];
    // An unchanged mark is not reported, so an observer that sets the same value back does not
    // start a loop.
    if (changed.selected == selected)
        return;
    changed.selected = selected;
    if (observer_)
        observer_->selectionChanged(row);
}

void ListBox::setListIndex(int row)
{
    // -1 stands for no current row and is the one value allowed outside the list.
    if (row != -1)
        checkRow(row, count());
    if (listIndex_ == row)
        return;
    listIndex_ = row;
    if (observer_)
        observer_->listIndexChanged(row);
}
