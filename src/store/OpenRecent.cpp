/*
 * Handles the picks of the recent-listings menu, joining the stored path list to the opening code
 * that Open also uses.
 */
#include "store/OpenRecent.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "app/UnsavedQuestions.h"
#include "store/OpenListing.h"
#include "store/RecentListings.h"

void openRecentListing(MainState &state, const QString &path)
{
    if (!openListingQuestion(state))
        return;
    if (!state.desktop.files().exists(path)) {
        // Removal is by exact string match, which works because the menu hands back a path just as
        // paths() returned it.
        RecentListings::forget(path);
        state.desktop.messageBox().show(QStringLiteral("The listing '") + path +
                                            QStringLiteral("' is no longer there.  It has been taken off the "
                                                           "list of recent listings."),
                                        MessageCode::Exclamation, Messages::editTitle);
        return;
    }
    // The path moves to the head of the list only after the tree is rebuilt; a cancelled or failed
    // read leaves the order alone.
    openListingFile(state, path);
}

void clearRecentListings(MainState &)
{
    RecentListings::clear();
}
