#pragma once

#include <QString>
#include <QStringList>

struct MainState;

// Done once, when the main window is first shown.
void loadSetup(MainState &state, const QString &programFolder);

// A listing named on the command line (the file manager passes one) opens as Open would open it, asking
// first about unsaved work (restored after a crash).
void openStartupListing(MainState &state, const QStringList &arguments);

// Run on every way of closing the main window; true when the program may end. Only a save that the
// person asked for and that did not happen keeps it open.
bool exitPath(MainState &state);
