#include "store/SaveListing.h"

#include "app/MainState.h"

void saveListingAs(MainState &state)
{
    // Listing files are written here once the listing database exists.
    (void)state;
}
