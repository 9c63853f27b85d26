#pragma once

struct MainState;

// Save As: asks for a file and writes the whole tree to it.
void saveListingAs(MainState &state);
