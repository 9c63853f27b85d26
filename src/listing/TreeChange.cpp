/*
 * Checks that the tree has room before nodes are added, and turns its selection into a node number
 * and back, with 0 for none.
 */
#include "listing/TreeChange.h"

#include "document/Messages.h"

bool roomFor(MainState &state, int nodes)
{
    if (state.tvListing.count() + nodes <= NodeCollection::MaxCount)
        return true;
    state.desktop.messageBox().show(QStringLiteral("The Category Listing is full: it cannot hold more than %1 entries.")
                                        .arg(NodeCollection::MaxCount),
                                    MessageCode::Information, Messages::editTitle);
    return false;
}

int selectedNumber(const NodeCollection &tree)
{
    const Node *selected = tree.selectedItem();
    return selected ? selected->index() : 0;
}

void selectNumber(NodeCollection &tree, int number)
{
    // item throws for a number outside the tree, so the node must be back in place before it is
    // selected.
    if (number > 0)
        tree.item(number).setSelected(true);
    else if (Node *selected = tree.selectedItem())
        selected->setSelected(false);
}
