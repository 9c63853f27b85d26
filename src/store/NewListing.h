#pragma once

struct MainState;

// Asks about unsaved changes, then starts again from an empty tree and an empty Selected List.
void newListing(MainState &state);
