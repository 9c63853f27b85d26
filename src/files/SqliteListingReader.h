#pragma once

#include "files/ListingRows.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

struct SqliteApi;

// Reads a listing from a SQLite database file. The file is read into memory, so that it and its folder stay
// exactly as they were, and guarded against whatever it may hold: only regular files up to MaxFileBytes,
// limits on what the engine does for it, no schema tricks, and no more text out than the file holds.
namespace SqliteListingReader {
// More than the longest listing the program writes: every node holding a text of the longest length, three
// bytes a unit.
inline constexpr qint64 MaxFileBytes = qint64(512) << 20;
// How long the engine may work on one file.
inline constexpr std::chrono::milliseconds ReadTime{5000};

// No value when the file has the tables but not the listing marker, or tables that are not plainly stored
// (a view, generated or hidden columns). A file without the tables fails with the table-not-found error. A stop
// requested meanwhile ends the engine's work at its next check.
std::optional<ListingRows> read(const SqliteApi &api, const QString &path, std::stop_token stop = {});
} // namespace SqliteListingReader
