/*
 * Keeps the entries of a list box with their selection flags and one current row, and tells an
 * observer of changes. Single changes are reported by row, while changes to many entries are
 * wrapped in one pair of reset calls. Rows are checked before the observer hears anything, so a
 * bad row throws with the list unchanged and no reset left open. takeRows and putBackRows are
 * opposites, and restoreSelection then sets the selection and current row that belong to the list.
 */
#include "model/ListBox.h"

#include "model/NumberedError.h"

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
    // The count before the entry is added is the row it will get.
    const int row = count();
    if (observer_)
        observer_->entryAboutToBeAdded(row);
    entries_.push_back({text, itemData, flags, false});
    if (observer_)
        observer_->entryAdded();
    return row;
}

std::vector<int> ListBox::selectedRows() const
{
    std::vector<int> rows;
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (entries_[row].selected)
            rows.push_back(static_cast<int>(row));
    }
    return rows;
}

bool ListBox::hasSelection() const
{
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry &entry) { return entry.selected; });
}

// The rows must rise strictly, without duplicates, since both the search below and the single pass
// over the entries rely on it.
ListBox::TakenEntries ListBox::takeRows(const std::vector<int> &rows)
{
    TakenEntries taken;
    if (rows.empty())
        return taken;
    for (int row : rows)
        checkRow(row, count());
    if (listIndex_ >= 0) {
        // The current row moves up by the number of taken rows before it. With row 5 current,
        // taking rows 1 and 3 makes it 3, while taking 1 and 5 leaves none.
        const auto below = std::lower_bound(rows.begin(), rows.end(), listIndex_);
        listIndex_ =
            below != rows.end() && *below == listIndex_ ? -1 : listIndex_ - static_cast<int>(below - rows.begin());
    }
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    auto next = rows.begin();
    auto kept = entries_.begin();
    // Kept entries slide forward over the gaps in the same vector, so their order stays and erase
    // only drops the tail.
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (next != rows.end() && entry - entries_.begin() == *next) {
            taken.push_back(std::move(*entry));
            ++next;
        } else {
            *kept++ = std::move(*entry);
        }
    }
    entries_.erase(kept, entries_.end());
    if (observer_)
        observer_->entriesReplaced();
    return taken;
}

// Merges the returning entries with those that stayed. With A and C in the list, B and D returning
// to rows 1 and 3 give A, B, C, D. listIndex_ keeps its number here; restoreSelection sets it.
void ListBox::putBackRows(const std::vector<int> &rows, TakenEntries entries)
{
    if (rows.size() != entries.size() || (!rows.empty() && rows.back() >= count() + static_cast<int>(rows.size())))
        throw NumberedError(ErrorNumber::InvalidIndex, QStringLiteral("Invalid property array index"));
    const std::size_t total = entries_.size() + entries.size();
    std::vector<Entry> merged;
    // The room is made before any entry is moved, so that running out of memory here leaves the
    // list whole.
    merged.reserve(total);
    auto next = rows.begin();
    auto back = entries.begin();
    auto kept = entries_.begin();
    for (std::size_t row = 0; row < total; ++row) {
        const bool returning = next != rows.end() && static_cast<std::size_t>(*next) == row;
        merged.push_back(std::move(returning ? *back++ : *kept++));
        if (returning)
            ++next;
    }
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    entries_ = std::move(merged);
    if (observer_)
        observer_->entriesReplaced();
}

void ListBox::restoreSelection(const std::vector<int> &selectedRows, int listIndex)
{
    if (listIndex != -1)
        checkRow(listIndex, count());
    for (int row : selectedRows)
        checkRow(row, count());
    // One reset rather than a signal per row: the view takes the whole selection again from the entries.
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    for (Entry &entry : entries_)
        entry.selected = false;
    for (int row : selectedRows)
        entries_[static_cast<std::size_t>(row)].selected = true;
    listIndex_ = listIndex;
    if (observer_)
        observer_->entriesReplaced();
}

void ListBox::clear()
{
    // An empty list stays as it is: its views have nothing to forget, and would lay themselves out again.
    if (entries_.empty() && listIndex_ == -1)
        return;
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    entries_.clear();
    listIndex_ = -1;
    if (observer_)
        observer_->entriesReplaced();
}

void ListBox::replaceAll(std::vector<Entry> entries, int listIndex)
{
    // The row is checked against the new entries, as the old ones are about to go.
    if (listIndex != -1)
        checkRow(listIndex, static_cast<int>(entries.size()));
    if (observer_)
        observer_->entriesAboutToBeReplaced();
    entries_ = std::move(entries);
    listIndex_ = listIndex;
    if (observer_)
        observer_->entriesReplaced();
}

const ListBox::Entry &ListBox::entry(int row) const
{
    checkRow(row, count());
    return entries_[static_cast<std::size_t>(row)];
}

// The observer is not told of this change.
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
    if (changed.selected == selected)
        return;
    changed.selected = selected;
    if (observer_)
        observer_->selectionChanged(row);
}

void ListBox::setListIndex(int row)
{
    // -1 is no row but means no current entry, so it skips the check. The selection flags are not
    // touched.
    if (row != -1)
        checkRow(row, count());
    if (listIndex_ == row)
        return;
    listIndex_ = row;
    if (observer_)
        observer_->listIndexChanged(row);
}
