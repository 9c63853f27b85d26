/*
 * Puts one Yes/No/Cancel message in front of an action that would discard the tree. The three
 * questions differ only in its second line and hand the helper's result straight back to their
 * caller.
 */
#include "store/UnsavedQuestions.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "store/SaveListing.h"

namespace {
bool askToSave(MainState &state, const QString &secondLine)
{
    if (state.bSaved)
        return true;
    const MessageAnswer answer = state.desktop.messageBox().show(
        QStringLiteral("The Category Listing has not been saved.") + Messages::lineBreak + secondLine,
        MessageCode::YesNoCancelQuestion, Messages::editTitle);
    switch (answer) {
    case MessageAnswer::No:
        return true;
    case MessageAnswer::Yes:
        return saveListingAs(state);
    // Anything but a clear Yes or No counts as Cancel, so an unexpected answer keeps the tree.
    default:
        return false;
    }
}
} // namespace

bool exitQuestion(MainState &state)
{
    return askToSave(state, QStringLiteral("Do you want to save it now?"));
}

bool newListingQuestion(MainState &state)
{
    return askToSave(state, QStringLiteral("Do you want to save it before starting a New List?"));
}

bool openListingQuestion(MainState &state)
{
    return askToSave(state, QStringLiteral("Do you want to save it before opening another listing?"));
}
