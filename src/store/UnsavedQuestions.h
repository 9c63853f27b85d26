#pragma once

struct MainState;

// Each asks, when the tree holds unsaved changes, whether to save them (Yes, No or Cancel), and on Yes
// runs Save As. True when the caller may go on and throw the tree away: nothing was unsaved, the answer
// was No, or the listing was saved. Cancel stops the caller, and so does a save after Yes that did not
// happen (cancelled, refused or failed), so that the listing is never lost.
bool exitQuestion(MainState &state);
bool newListingQuestion(MainState &state);
bool openListingQuestion(MainState &state);
