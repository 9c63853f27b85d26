#pragma once

struct MainState;

// Save and Save As write the whole tree to a file. Save writes a listing that has a file of the program's own
// where it is; Save As, and Save of a new listing or of a Windows program's file, ask for a file first. The
// listing a save replaces stays as it was until the new one is complete, and only a written file becomes the
// current listing.
void saveListing(MainState &state);
// True when the listing was written; false when the person cancelled or the save failed (and said so).
bool saveListingAs(MainState &state);
