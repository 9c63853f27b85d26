#pragma once

#include "files/ListingRows.h"
#include "model/NodeCollection.h"

// The tree as a listing file holds it: the top-level node and every category a Category row under its own
// node number, every item an Item row under its parent's.
namespace ListingTreeRows {
// The rows of the tree, in node-number order.
ListingRows rowsOf(const NodeCollection &tree);

// Builds the tree into an empty one from rows as read: the top-level node, then each category followed by its
// items in stored order. Items that name no category of the file, the top-level node's among them, go under
// the top-level node.
void rebuild(NodeCollection &tree, ListingRows rows);
} // namespace ListingTreeRows
