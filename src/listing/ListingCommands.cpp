#include "listing/ListingCommands.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "app/UnsavedQuestions.h"
#include "listing/ListingTree.h"
#include "selected/SelectedList.h"

#include <algorithm>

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

// The selected node's number; without one, asks for a selection and gives 0.
int requireSelection(MainState &state, const QString &askForSelection)
{
    const int selection = selectionNumber(state.tvListing);
    if (selection == 0) {
        state.desktop.messageBox().show(askForSelection, MessageCode::Question, Messages::editTitle);
        state.tvListing.setFocus();
    }
    return selection;
}

const QString askWhereToInsert = QStringLiteral(
    "Please select the place where you want to insert the New Category (will be inserted AFTER the selected item).");

// Node numbers are 16-bit in listing files; a full tree says so instead of failing.
bool roomForOneMore(MainState &state)
{
    if (state.tvListing.count() < NodeCollection::MaxCount)
        return true;
    state.desktop.messageBox().show(QStringLiteral("The Category Listing is full: it cannot hold more than %1 entries.")
                                        .arg(NodeCollection::MaxCount),
                                    MessageCode::Information, Messages::editTitle);
    return false;
}

void treeChanged(MainState &state)
{
    state.bSaved = false;
    state.commands.apply(CommandEvent::EditingCommandCompleted);
}
} // namespace

void addCategory(MainState &state)
{
    if (requireSelection(state, askWhereToInsert) == 0 || !roomForOneMore(state))
        return;
    Listing::newCategoryNode(state.tvListing, Listing::placeholderText).ensureVisible();
    treeChanged(state);
}

void addItem(MainState &state)
{
    const int selection = requireSelection(state, askWhereToInsert);
    if (selection == 0 || !roomForOneMore(state))
        return;
    NodeCollection &tree = state.tvListing;
    const Node &selected = *tree.selectedItem();
    Node &parent = Listing::isItem(selected) ? *selected.parent() : tree.item(selection);
    Listing::newItemNode(tree, parent, Listing::placeholderText).ensureVisible();
    treeChanged(state);
}

void removeSelection(MainState &state)
{
    const int selection = requireSelection(
        state, QStringLiteral("Please select the item you want to delete from the list; then press 'Delete'."));
    if (selection == 0)
        return;
    if (selection == 1) {
        state.desktop.messageBox().show(QStringLiteral("You cannot remove the top-level object from the list!"),
                                        MessageCode::Information, Messages::editTitle);
        return;
    }
    // The Selected List's entries name their categories by number, and the numbers are about to move.
    std::vector<int> removed;
    std::vector<const Node *> pending{state.tvListing.selectedItem()};
    while (!pending.empty()) {
        const Node *node = pending.back();
        pending.pop_back();
        removed.push_back(node->index());
        pending.insert(pending.end(), node->children().begin(), node->children().end());
    }
    std::sort(removed.begin(), removed.end());
    state.tvListing.remove(selection);
    followRemovedNodes(state.lstSelected, removed);
    treeChanged(state);
}

void newListing(MainState &state)
{
    if (!newListingQuestion(state))
        return;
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
