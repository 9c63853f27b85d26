#pragma once

class QString;
struct MainState;

// The three buttons under the tree. Each wants a selected node; without one it asks for it.
// Adds a category as the last child of the top-level node, whichever node is selected.
void addCategory(MainState &state);
// Adds an item under the selected category, beside the selected item, or under the top-level node.
void addItem(MainState &state);
// Removes the selected node with everything under it; the top-level node stays.
void removeSelection(MainState &state);
// Removes the node with that number and everything under it, as one change of that name.
void removeNode(MainState &state, int number, const QString &change);

// The person finished editing a node's text in place and changed it from oldText.
void nodeTextEdited(MainState &state, int number, const QString &oldText);
