#include "store/RemoveListing.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "model/NumberedError.h"
#include "store/FileWork.h"
#include "store/KeptPicks.h"
#include "store/NewListing.h"
#include "store/RecentListings.h"

namespace {
// The lock file (.ldb) that a Jet engine keeps beside an open .MDB listing, left behind when that engine stops;
// none for a path too short to have one.
QString lockFilePath(const QString &listing)
{
    return listing.size() < 3 ? QString() : listing.chopped(3) + QStringLiteral("ldb");
}

bool confirmed(MainState &state, const QString &question)
{
    return state.desktop.messageBox().show(question, MessageCode::YesNoQuestionDefaultNo, Messages::editTitle) ==
           MessageAnswer::Yes;
}

bool trashConfirmed(MainState &state, const QString &question)
{
    return state.desktop.messageBox().show(question, MessageCode::QuestionDefaultSecond, Messages::editTitle,
                                           {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}) ==
           MessageAnswer::Yes;
}

// The listing goes to the Trash, from where the person can get it back; only a disk without one, and the
// person's second yes, delete it for good.
bool removeListingFile(MainState &state)
{
    Files &files = state.desktop.files();
    const QString &path = state.dbName;
    if (!trashConfirmed(state, QStringLiteral("Are you sure you want to remove the '") + path +
                                   QStringLiteral("' list?  It goes to the Trash, from where it can be restored.")))
        return false;
    // A move half done cannot be taken back: once begun it ends, whatever the disk takes.
    bool trashed = false;
    if (!FileWork::run(
            state, QStringLiteral("Moving '%1' to the Trash...").arg(path),
            [&files, &trashed, path] { trashed = files.moveToTrash(path); }, FileWork::Stopping::Unsafe))
        return false;
    if (trashed)
        return true;
    if (!confirmed(state, QStringLiteral("The '") + path + QStringLiteral("' list cannot be moved to the Trash.") +
                              Messages::lineBreak +
                              QStringLiteral("Are you sure you want to PERMANENTLY remove the '") + path +
                              QStringLiteral("' list?")))
        return false;
    return FileWork::run(
        state, QStringLiteral("Removing '%1'...").arg(path), [&files, path] { files.remove(path); },
        FileWork::Stopping::Unsafe);
}
} // namespace

void removeListing(MainState &state)
{
    if (!namesListingFile(state.dbName))
        return;
    Files &files = state.desktop.files();
    try {
        if (!removeListingFile(state))
            return;
    } catch (const NumberedError &error) {
        Messages::showError(state.desktop.messageBox(), error);
        return;
    }
    try {
        const QString lock = lockFilePath(state.dbName);
        if (!lock.isEmpty())
            FileWork::run(
                state, QStringLiteral("Removing '%1'...").arg(lock),
                [&files, lock] {
                    if (files.exists(lock))
                        files.remove(lock);
                },
                FileWork::Stopping::Unsafe);
    } catch (const NumberedError &error) {
        // The listing itself is gone; a lock file left behind is said, not hidden.
        Messages::showError(state.desktop.messageBox(), error);
    }
    // A listing no longer there is no recent one to open.
    RecentListings::forget(state.dbName);
    KeptPicks::forget(state);
    state.picksListing.clear();
    state.dbName.clear();
    state.listingVersion.reset();
    state.listingLock.reset();
    state.readOnly = false;
    state.bSaved = true;
    newListing(state);
}
