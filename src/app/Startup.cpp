/*
 * Prepares the state for the first showing, and opens the listing named in the arguments.
 */
#include "app/Startup.h"

#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "store/OpenListing.h"
#include "store/UnsavedQuestions.h"

#include <QDir>
#include <QFileInfo>

void loadSetup(MainState &state, const QString &programFolder)
{
    Listing::addTopLevelNode(state.tvListing);
    state.bSaved = true;
    state.helpFile = QDir(programFolder).filePath(QStringLiteral("sx.hlp"));
    state.desktop.listingFiles().setJetReader(QDir(programFolder).filePath(QStringLiteral("sorvix-jet-reader")));
}

void openStartupListing(MainState &state, const QStringList &arguments)
{
    // The first argument is the program itself, so a listing needs at least two. The count is
    // tested first: without a listing no question is asked.
    if (arguments.size() > 1 && openListingQuestion(state))
        openListingFile(state, QFileInfo(arguments.at(1)).absoluteFilePath());
}
