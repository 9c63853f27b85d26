#pragma once

#include <QString>

struct MainState;

// Prints the Selected List grouped by category, under the listing's title and an optional subtitle, where the
// person says in the print dialog. Gives the file the pages went into, when the person printed into one, so that
// the window can say where it is; empty otherwise.
QString printSelectedList(MainState &state);

// Shows the pages that Print would print, from which the person may print them.
void previewSelectedList(MainState &state);

// Lets the person pick and set up the printer that Print uses.
void printSetup(MainState &state);
