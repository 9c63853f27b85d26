#pragma once

struct MainState;

// Each asks, when the tree holds unsaved changes, whether to save them, and on Yes runs Save As.
// True when the caller may go on and throw the tree away: nothing was unsaved, the answer was No, or
// the listing was saved. After Yes, a save that did not happen (cancelled, refused or failed) stops
// the caller, so that the listing is never lost.
bool exitQuestion(MainState &state);
bool newListingQuestion(MainState &state);
bool openListingQuestion(MainState &state);
