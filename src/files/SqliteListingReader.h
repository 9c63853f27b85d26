#pragma once

#include "files/FileHandle.h"
#include "files/ListingRows.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

struct SqliteApi;

// Reads a listing from a SQLite database file. The engine reads the file through a descriptor opened once, page
// by page as it needs them, and never writes, locks or leaves anything beside it, so that the file and its folder
// stay exactly as they were. The read is guarded against whatever the file may hold: only regular files up to
// MaxFileBytes, limits on what the engine does and takes for it, no schema tricks, and no more text out than the
// file holds.
namespace SqliteListingReader {
// More than the longest listing the program writes: every node holding a text of the longest length, three
// bytes a unit.
inline constexpr qint64 MaxFileBytes = qint64(512) << 20;
// What the engine may take for one file over what it held before: its page cache and a listing's two tables, with
// room to spare, but not the definitions of thousands of tables.
inline constexpr qint64 EngineMemory = qint64(16) << 20;
// How long the engine may work on one file; waiting on the disk is not its work.
inline constexpr std::chrono::milliseconds ReadTime{5000};

// No value when the file has the tables but not the listing marker, or tables that are not plainly stored
// (a view, generated or hidden columns). A file without the tables fails with the table-not-found error. A stop
// requested meanwhile ends the engine's work at its next check. A file the caller has opened for reading already is
// read through that descriptor, path naming it in messages; otherwise path is opened.
std::optional<ListingRows> read(const SqliteApi &api, const QString &path, std::stop_token stop = {},
                                FileHandle opened = {});
} // namespace SqliteListingReader
