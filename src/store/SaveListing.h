#pragma once

struct MainState;

// Save and Save As: ask for a file and write the whole tree to it. The listing a save replaces
// stays as it was until the new one is complete, and only a written file becomes the current listing.
void saveListing(MainState &state);
// True when the listing was written; false when the person cancelled, refused to replace the file,
// or the save failed (and said so).
bool saveListingAs(MainState &state);
