#pragma once

struct MainState;

// Deletes the current listing file and its lock file, then starts a new listing.
void removeListing(MainState &state);
