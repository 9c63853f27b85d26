#pragma once

#include "model/SelectedEntry.h"

#include <QString>

struct MainState;

#include <vector>

// Empties the Selected List, asking first when it holds more than one entry.
void removeAllItems(MainState &state);
// Removes every selected entry; the rest keep their order.
void removeSelected(MainState &state);
// Asks for a text and adds it as a typed entry.
void addMisc(MainState &state);

// A double-click (or Return) in the tree: puts the selected item on the Selected List once its text
// has been edited.
void addPickedItem(MainState &state);
