#pragma once

#include <QString>

#include <deque>
#include <vector>

// A list box's entries in the order they were added, with extended multi-selection and a current
// entry. Each entry carries a 32-bit ItemData and flag bits for whatever its owner attaches to it.
class ListBox
{
public:
    struct Entry
    {
        QString text;
        qint32 itemData = 0;
        quint32 flags = 0;
        bool selected = false;
    };

    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void entryAboutToBeAdded(int row) = 0;
        virtual void entryAdded() = 0;
        // Many entries changed at once (a clear, or selected entries removed): one reset, not row by row.
        virtual void entriesAboutToBeReplaced() = 0;
        virtual void entriesReplaced() = 0;
        virtual void selectionChanged(int row) = 0;
        virtual void listIndexChanged(int row) = 0;
    };

    void setObserver(Observer *observer) { observer_ = observer; }

    // Appends an entry; returns its row (the list box's NewIndex).
    int addItem(const QString &text, qint32 itemData = 0, quint32 flags = 0);
    void clear();
    // Puts entries back as they were, with their selection and current entry, in one reset: a view takes the
    // selection from the entries and shows the current entry without selecting it.
    void replaceAll(std::vector<Entry> entries, int listIndex);

    // Entries taken out, kept in small blocks: the allocator maps a block of thousands of entries afresh from
    // the system, and its pages then fault in one by one as the entries are moved into it.
    using TakenEntries = std::deque<Entry>;
    // Takes out the entries at these rows (in ascending order) in one pass and gives them back; the current
    // entry stays current unless it was taken.
    TakenEntries takeRows(const std::vector<int> &rows);
    // Puts entries that takeRows took back at the rows they had.
    void putBackRows(const std::vector<int> &rows, TakenEntries entries);
    std::vector<int> selectedRows() const;
    bool hasSelection() const;
    // Selects exactly these rows and makes row listIndex the current entry, as the list was before a change.
    void restoreSelection(const std::vector<int> &selectedRows, int listIndex);

    int count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry> &entries() const { return entries_; }
    // Rows outside the list raise NumberedError.
    const Entry &entry(int row) const;

    // Changes what an entry carries; its text and place stay.
    void setEntryData(int row, qint32 itemData, quint32 flags);

    bool isSelected(int row) const { return entry(row).selected; }
    void setSelected(int row, bool selected);

    // The current entry, -1 for none.
    int listIndex() const { return listIndex_; }
    void setListIndex(int row);

private:
    std::vector<Entry> entries_;
    int listIndex_ = -1;
    Observer *observer_ = nullptr;
};
