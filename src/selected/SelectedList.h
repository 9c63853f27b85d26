#pragma once

#include "platform/ListBox.h"

#include <QString>

struct MainState;

// A Selected List entry carries the node number of the category it came from as its ItemData.
// Typed entries carry 9999 and, so that they are never mistaken for an item of a real node 9999,
// the misc flag as well.
namespace SelectedEntry {
inline constexpr qint32 miscCategory = 9999;
inline constexpr quint32 miscFlag = 1;

inline bool isMisc(const ListBox::Entry &entry)
{
    return (entry.flags & miscFlag) != 0;
}
} // namespace SelectedEntry

// The three buttons under the Selected List, told apart by their index.
namespace SelectedButton {
inline constexpr int RemoveAllItems = 0;
inline constexpr int RemoveSelected = 1;
inline constexpr int AddMisc = 2;
} // namespace SelectedButton

void selectedButtonPressed(MainState &state, int index);

// A double-click (or Return) in the tree: puts the selected item on the Selected List once its text
// has been edited.
void treeDoubleClicked(MainState &state);
