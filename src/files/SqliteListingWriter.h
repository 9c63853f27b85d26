#pragma once

#include "files/FileHandle.h"
#include "files/ListingRows.h"

#include <QString>

struct SqliteApi;

// Writes a listing into a new SQLite database file, in one transaction, and syncs it to the disk.
namespace SqliteListingWriter {
// Fails when a file of that name exists. The file is locked from its creation on, so that a save running
// elsewhere can tell it is being written; the lock is handed back, held until the caller lets it go.
FileHandle write(const SqliteApi &api, const QString &path, const ListingRows &rows);
} // namespace SqliteListingWriter
