#pragma once

struct MainState;

// Each asks, when the tree holds unsaved changes, whether to save them, and on Yes runs Save As.
// The caller goes on whatever the answer and whatever Save As does.
void exitQuestion(MainState &state);
void newListingQuestion(MainState &state);
void openListingQuestion(MainState &state);
