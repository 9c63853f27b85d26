#pragma once

#include <QString>

struct MainState;

// Done once, when the main window is first shown.
void loadSetup(MainState &state, const QString &programFolder);

// Run on every way of closing the main window; closing cannot be called off.
void exitPath(MainState &state);
