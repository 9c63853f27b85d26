#pragma once

#include "files/ListingRows.h"

#include <QString>

struct SqliteApi;

// Writes a listing into a new SQLite database file, in one transaction, and syncs it to the disk.
namespace SqliteListingWriter {
// Fails when a file of that name exists. The file is held locked from its creation to its close, so that a
// save running elsewhere can tell it is being written.
void write(const SqliteApi &api, const QString &path, const ListingRows &rows);
} // namespace SqliteListingWriter
