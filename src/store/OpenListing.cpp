#include "store/OpenListing.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "app/UnsavedQuestions.h"
#include "platform/NumberedError.h"
#include "store/ListingDialogs.h"
#include "store/ListingFile.h"

namespace {
void showNotValid(MainState &state)
{
    state.desktop.messageBox().show(QStringLiteral("'") + state.dbName +
                                        QStringLiteral("' is not a valid Sorvix database.  Please try again."),
                                    MessageCode::Information, Messages::editTitle);
}
} // namespace

void openListing(MainState &state)
{
    openListingQuestion(state);
    FileDialog &dialog = ListingDialogs::prepareOpen(state);
    try {
        dialog.showOpen();
    } catch (const NumberedError &) {
        return;
    }
    state.dbName = dialog.fileName;

    MousePointer &pointer = state.desktop.mousePointer();
    pointer.setPointer(PointerCode::Hourglass);
    std::optional<ListingFile::Contents> contents;
    try {
        // The whole file is read before the tree is touched: a bad file changes nothing.
        contents = ListingFile::read(state.desktop.engine(), state.dbName);
    } catch (const NumberedError &error) {
        pointer.setPointer(PointerCode::Default);
        if (error.number() == DbError::TableNotFound)
            showNotValid(state);
        else
            Messages::showError(state.desktop.messageBox(), error);
        return;
    }
    if (!contents) {
        pointer.setPointer(PointerCode::Default);
        showNotValid(state);
        return;
    }

    state.tvListing.replaceAll([&] { ListingFile::rebuild(state.tvListing, *contents); });
    state.lstSelected.clear();
    state.commands.apply(CommandEvent::OpenCompleted);
    state.bSaved = true;
    state.tvListing.item(1).ensureVisible();
    pointer.setPointer(PointerCode::Default);
}
