/*
 * Swaps the open listing for a bare one with a single top-level node, unless the unsaved-changes
 * question stops it.
 */
#include "store/NewListing.h"

#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "store/KeptPicks.h"
#include "store/UnsavedQuestions.h"

void newListing(MainState &state)
{
    if (!newListingQuestion(state))
        return;
    KeptPicks::listingClosed(state);
    state.tvListing.clear();
    state.lstSelected.clear();
    Listing::addTopLevelNode(state.tvListing);
    state.commands.apply(CommandEvent::NewListing);
    // Otherwise an undo could reach back into the closed listing.
    state.history.startAfresh();
}
