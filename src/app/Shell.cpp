/*
 * Puts the main window's state in order for a fresh start and hands the question asked on closing
 * to exitQuestion.
 */
#include "app/Shell.h"

#include "app/MainState.h"
#include "app/UnsavedQuestions.h"
#include "listing/ListingTree.h"

#include <QDir>

void loadSetup(MainState &state, const QString &programFolder)
{
    Listing::addTopLevelNode(state.tvListing);
    state.bSaved = true;
    state.helpFile = QDir(programFolder).filePath(QStringLiteral("sx.hlp"));
}

bool exitPath(MainState &state)
{
    return exitQuestion(state);
}
