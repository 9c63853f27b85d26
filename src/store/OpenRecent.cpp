/*
 * Opens a recent listing in steps, each able to end the command: the unsaved-changes question, a
 * look for the file that can be cancelled, then the opening itself.
 */
#include "store/OpenRecent.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "store/FileWork.h"
#include "store/OpenListing.h"
#include "store/RecentListings.h"
#include "store/UnsavedQuestions.h"

#include <atomic>
#include <memory>

void openRecentListing(MainState &state, const QString &path)
{
    if (!openListingQuestion(state))
        return;
    // The thread owns what it looks at: Cancel leaves it to end whenever the disk answers.
    auto found = std::make_shared<std::atomic<bool>>(false);
    // A look that did not finish says nothing about the file, so its entry stays on the list.
    if (!FileWork::run(
            state, QStringLiteral("Looking for '%1'...").arg(path),
            [found, path] { *found = LocalFiles().exists(path); }, FileWork::Stopping::Safe))
        return;
    if (!*found) {
        // Entries are compared as exact text, so path must be spelt as paths() gave it.
        RecentListings::forget(path);
        state.desktop.messageBox().show(QStringLiteral("The listing '") + path +
                                            QStringLiteral("' is no longer there.  It has been taken off the "
                                                           "list of recent listings."),
                                        MessageCode::Exclamation, Messages::editTitle);
        return;
    }
    // This does not ask about unsaved changes again.
    openListingFile(state, path);
}

void clearRecentListings(MainState &)
{
    RecentListings::clear();
}
