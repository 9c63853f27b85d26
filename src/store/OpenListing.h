#pragma once

#include <QString>

struct MainState;

// Asks about unsaved changes, then for a listing file, and rebuilds the tree from it.
void openListing(MainState &state);

// Opens the listing file at path: its checks, messages and dbName are those of Open after the dialog.
void openListingFile(MainState &state, const QString &path);

// Reads the current listing's file again as Open does, after the unsaved-change question: for a file that another
// program changed.
void reloadListing(MainState &state);
