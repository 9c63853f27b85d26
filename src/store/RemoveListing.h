#pragma once

struct MainState;

// Moves the current listing file to the Trash once the person agrees (deletes it for good only on a disk without
// one, after a second yes), removes its lock file, then starts a new listing.
void removeListing(MainState &state);
