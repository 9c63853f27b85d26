/*
 * Asks about unsaved work before the program ends, starts a new list or opens another one. The
 * three questions differ only in their second line; askToSave does the work for all of them.
 */
#include "app/UnsavedQuestions.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "store/SaveListing.h"

namespace {
void askToSave(MainState &state, const QString &secondLine)
{
    // A saved listing is let through without showing any box.
    if (state.bSaved)
        return;
    const MessageAnswer answer = state.desktop.messageBox().show(
        QStringLiteral("The Category Listing has not been saved.") + Messages::lineBreak + secondLine,
        MessageCode::YesNoQuestion, Messages::editTitle);
    // Any answer but Yes leaves the listing unsaved.
    if (answer == MessageAnswer::Yes)
        saveListingAs(state);
}
} // namespace

void exitQuestion(MainState &state)
{
    askToSave(state, QStringLiteral("Do you want to save it now?"));
}

void newListingQuestion(MainState &state)
{
    askToSave(state, QStringLiteral("Do you want to save it before starting a New List?"));
}

void openListingQuestion(MainState &state)
{
    askToSave(state, QStringLiteral("Do you want to save it before opening another listing?"));
}
