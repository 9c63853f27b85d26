#pragma once

class NodeCollection;
class QCollator;
class QMimeData;
struct MainState;

// Moving and sorting nodes, and taking them through the clipboard. Each works on the tree's selected node;
// each change is one step of the undo history, and node numbers keep following the order of siblings.

// The selected node changes places with its previous or next sibling.
void moveNodeUp(MainState &state);
void moveNodeDown(MainState &state);
// The children of the selected category or top-level node, or the selected item's siblings, in the language's
// order, numbers taken as numbers.
void sortItems(MainState &state);
// The order Sort Items puts texts in: the language's, numbers taken as numbers, case aside; a desktop set to no
// language at all still sorts as people read, not by character code.
QCollator sortCollator();

// The selected node with everything under it onto the clipboard; Cut then removes it.
void copyNode(MainState &state);
void cutNode(MainState &state);
// Puts what the clipboard holds into the tree: nodes this program copied, or each line of another program's
// text as an item. They go last under the selected category or top-level node, or right after the selected item.
void pasteNodes(MainState &state);

// A drop of data at row of the parent node (-1: after its last child). A drag out of the same tree moves its node;
// anything else is added as Paste adds it. A category stays under the top-level node, an item under a category or
// the top-level node.
bool canDropNodes(const NodeCollection &tree, const QMimeData &data, int parentNumber, int row);
void dropNodes(MainState &state, const QMimeData &data, int parentNumber, int row);

// Whether each command has something to work on now.
bool canMoveNodeUp(const NodeCollection &tree);
bool canMoveNodeDown(const NodeCollection &tree);
bool canSortItems(const NodeCollection &tree);
bool canCutOrCopyNode(const NodeCollection &tree);
bool canPasteNodes(const NodeCollection &tree, const QMimeData *clipboard);
