#pragma once

struct MainState;

// Save and Save As: ask for a file and write the whole tree to it. The listing a save replaces
// stays as it was until the new one is complete.
void saveListing(MainState &state);
void saveListingAs(MainState &state);
