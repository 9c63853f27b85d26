#pragma once

struct MainState;

// The three buttons under the tree, told apart by their index.
namespace ListingButton {
inline constexpr int AddCategory = 0;
inline constexpr int AddItem = 1;
inline constexpr int RemoveSelection = 2;
} // namespace ListingButton

void listingButtonPressed(MainState &state, int index);

// Asks about unsaved changes, then starts again from an empty tree and an empty Selected List.
void newListing(MainState &state);

// The person finished editing a node's text in place and changed it.
void nodeTextEdited(MainState &state);
