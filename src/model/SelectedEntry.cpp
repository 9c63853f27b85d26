/*
 * Shifts each list entry's node number past the removed ones, found by binary search.
 */
#include "model/SelectedEntry.h"

#include <algorithm>

void followRemovedNodes(ListBox &list, const std::vector<int> &removed)
{
    for (int row = 0; row < list.count(); ++row) {
        const ListBox::Entry &entry = list.entry(row);
        // Their 9999 or 0 is no node number, so it must not shift.
        if (SelectedEntry::isMisc(entry) || SelectedEntry::isOrphan(entry))
            continue;
        // With 3 and 7 removed, 5 becomes 4, 9 becomes 7, and 7 is orphaned.
        const auto below = std::lower_bound(removed.begin(), removed.end(), entry.itemData);
        if (below != removed.end() && *below == entry.itemData)
            list.setEntryData(row, 0, entry.flags | SelectedEntry::orphanFlag);
        else
            list.setEntryData(row, entry.itemData - static_cast<qint32>(below - removed.begin()), entry.flags);
    }
}
