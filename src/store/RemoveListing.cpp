#include "store/RemoveListing.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "listing/ListingCommands.h"
#include "platform/NumberedError.h"

namespace {
// The lock file that the engine of the listing's first platform kept beside an open listing; none for a
// path too short to have one.
QString lockFilePath(const QString &listing)
{
    return listing.size() < 3 ? QString() : listing.chopped(3) + QStringLiteral("ldb");
}
} // namespace

void removeListing(MainState &state)
{
    if (state.dbName.isEmpty() || state.dbName == QStringLiteral(" "))
        return;
    const MessageAnswer answer =
        state.desktop.messageBox().show(QStringLiteral("Are you sure you want to PERMANENTLY remove the '") +
                                            state.dbName.toUpper() + QStringLiteral("' list?"),
                                        MessageCode::YesNoQuestion, Messages::editTitle);
    if (answer != MessageAnswer::Yes)
        return;

    Files &files = state.desktop.files();
    try {
        files.remove(state.dbName);
    } catch (const NumberedError &error) {
        Messages::showError(state.desktop.messageBox(), error);
        return;
    }
    try {
        const QString lock = lockFilePath(state.dbName);
        if (!lock.isEmpty() && files.exists(lock))
            files.remove(lock);
    } catch (const NumberedError &error) {
        // The listing itself is gone; a lock file left behind is said, not hidden.
        Messages::showError(state.desktop.messageBox(), error);
    }
    state.dbName = QStringLiteral(" ");
    state.bSaved = true;
    newListing(state);
}
