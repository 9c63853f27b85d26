#pragma once

#include <QString>
#include <QStringList>

struct MainState;

// Done once, when the main window is first shown.
void loadSetup(MainState &state, const QString &programFolder);

// A listing named on the command line (the file manager passes one) opens as Open would open it, asking
// first about unsaved work (restored after a crash).
void openStartupListing(MainState &state, const QStringList &arguments);
