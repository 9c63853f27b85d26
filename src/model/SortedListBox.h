#pragma once

#include <QCollatorSortKey>
#include <QString>

#include <optional>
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
    // An entry with its collation key, made once when the entry is first put in order.
    struct Keyed
    {
        Entry entry;
        std::optional<QCollatorSortKey> key;
    };
    void putInOrder() const;

    mutable std::vector<Keyed> entries_;
    mutable std::size_t ordered_ = 0;
};
