/*
 * Sets up the desktop's file dialog for opening or saving a listing and returns it to the caller.
 * Both ways go through prepare, which assigns the same fields each time, so values from an earlier
 * use do not linger in them.
 */
#include "store/ListingDialogs.h"

#include "document/MainState.h"
#include "store/RecentListings.h"

namespace ListingDialogs {
namespace {
FileDialog &prepare(MainState &state, const QString &title, const QString &defaultExt, const QString &fileName)
{
    FileDialog &dialog = state.desktop.fileDialog();
    dialog.cancelError = true;
    dialog.defaultExt = defaultExt;
    dialog.dialogTitle = title;
    dialog.filter = filter;
    dialog.filterIndex = 1;
    dialog.fileName = fileName;
    dialog.folder = RecentListings::lastFolder();
    return dialog;
}
} // namespace

FileDialog &prepareSave(MainState &state, const QString &title)
{
    // Starts from the current listing's name, whereas opening starts with none.
    return prepare(state, title, QStringLiteral(".MDB"), state.dbName);
}

FileDialog &prepareOpen(MainState &state)
{
    return prepare(state, QStringLiteral("Sorvix:  Open Listing"), QStringLiteral(".mdb"), QString());
}
} // namespace ListingDialogs
