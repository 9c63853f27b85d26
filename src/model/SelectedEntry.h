#pragma once

#include "model/ListBox.h"

#include <QtGlobal>

#include <vector>

// A Selected List entry carries the node number of the category it came from as its ItemData.
// Typed entries carry 9999 and, so that they are never mistaken for an item of a real node 9999,
// the misc flag as well. An entry whose category was removed from the tree carries 0 and the
// orphan flag.
namespace SelectedEntry {
inline constexpr qint32 miscCategory = 9999;
inline constexpr quint32 miscFlag = 1;
inline constexpr quint32 orphanFlag = 2;

inline bool isMisc(const ListBox::Entry &entry)
{
    return (entry.flags & miscFlag) != 0;
}
inline bool isOrphan(const ListBox::Entry &entry)
{
    return (entry.flags & orphanFlag) != 0;
}
} // namespace SelectedEntry

// The tree lost the nodes with these numbers (in ascending order) and numbered the rest afresh:
// each entry follows its category to its new number, or loses it when it went.
void followRemovedNodes(ListBox &list, const std::vector<int> &removed);
