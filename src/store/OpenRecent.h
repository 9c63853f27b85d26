#pragma once

#include <QString>

struct MainState;

// Open Recent: asks about unsaved changes, then opens the listing as Open does once its dialog has
// chosen; a listing that is no longer there is said so and taken off the list.
void openRecentListing(MainState &state, const QString &path);
// Clear Recent: empties the list.
void clearRecentListings(MainState &state);
