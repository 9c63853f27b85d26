#pragma once

#include <QString>

#include <vector>

// A list box that keeps its entries in the desktop's language order, letters compared without
// regard to case, each entry with a 32-bit ItemData and flag bits. Entries are put in order when the
// list is next read, so that filling it costs one sort rather than one insertion each.
class SortedListBox
{
public:
    struct Entry
    {
        QString text;
        qint32 itemData = 0;
        quint32 flags = 0;
    };

    void addItem(const QString &text, qint32 itemData = 0, quint32 flags = 0);
    void clear();
    int count() const { return static_cast<int>(entries_.size()); }
    const Entry &entry(int row) const;

private:
    void putInOrder() const;

    mutable std::vector<Entry> entries_;
    mutable std::size_t ordered_ = 0;
};
