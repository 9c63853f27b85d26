#include "listing/ListingCommands.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "app/UnsavedQuestions.h"
#include "listing/ListingTree.h"

namespace {
// The number of the selected node, 0 when none is selected.
int selectionNumber(const NodeCollection &tree)
{
    const int count = tree.count();
    for (int i = 1; i <= count; ++i) {
        if (tree.item(i).isSelected())
            return tree.selectedItem()->index();
    }
    return 0;
}

void treeChanged(MainState &state)
{
    state.bSaved = false;
    state.commands.apply(CommandEvent::EditingCommandCompleted);
}
} // namespace

void listingButtonPressed(MainState &state, int index)
{
    NodeCollection &tree = state.tvListing;
    MessageBox &messages = state.desktop.messageBox();
    const int selection = selectionNumber(tree);

    if (selection == 0) {
        messages.show(index == ListingButton::RemoveSelection
                          ? QStringLiteral("Please select the item you want to delete from the list; then press "
                                           "'Delete'.")
                          : QStringLiteral("Please select the place where you want to insert the New Category (will "
                                           "be inserted AFTER the selected item)."),
                      MessageCode::Question, Messages::editTitle);
        tree.setFocus();
        return;
    }

    if (index == ListingButton::RemoveSelection) {
        if (selection == 1) {
            messages.show(QStringLiteral("You cannot remove the top-level object from the list!"),
                          MessageCode::Information, Messages::editTitle);
            return;
        }
        tree.remove(tree.selectedItem()->index());
        treeChanged(state);
        return;
    }

    // Node numbers are 16-bit in listing files; a full tree says so instead of failing.
    if (tree.count() >= NodeCollection::MaxCount) {
        messages.show(QStringLiteral("The Category Listing is full: it cannot hold more than %1 entries.")
                          .arg(NodeCollection::MaxCount),
                      MessageCode::Information, Messages::editTitle);
        return;
    }

    Node *added = nullptr;
    if (index == ListingButton::AddCategory) {
        added = &tree.add(Listing::topLevelKey, {}, Listing::placeholderText, Listing::imageClosed);
    } else {
        const Node &selected = *tree.selectedItem();
        const int parent = Listing::isItem(selected) ? selected.parent()->index() : selection;
        added = &tree.add(parent, {}, Listing::placeholderText, Listing::imageLeaf);
    }
    added->ensureVisible();
    treeChanged(state);
}

void newListing(MainState &state)
{
    newListingQuestion(state);
    state.tvListing.clear();
    state.lstSelected.clear();
    Listing::addTopLevelNode(state.tvListing);
    state.commands.apply(CommandEvent::NewListing);
}

void nodeTextEdited(MainState &state)
{
    // A renamed node is as much a change as an added one: closing must offer to save it.
    state.bSaved = false;
    state.commands.apply(CommandEvent::TextEdited);
}
