#pragma once

struct MainState;

// Asks about unsaved changes, then for a listing file, and rebuilds the tree from it.
void openListing(MainState &state);
