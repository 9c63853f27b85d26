#pragma once

#include <QString>

#include <sys/types.h>

// Listing files made to cost a reader more than the tree they hold: padded far past their pages, defining
// thousands of tables, or filled with texts too long for any tree. Each is written at path, which must not exist;
// each returns false when it could not be made.
namespace CraftedListings {
// A listing of a title, a category and an item.
bool small(const QString &path);
// The small listing, grown to size bytes: sparse (the file system holds no pages for the rest), or padded with
// zeros or junk that no page of the database points to.
enum class Padding
{
    Sparse,
    Zeros,
    Junk
};
bool padded(const QString &path, off_t size, Padding padding);
// The listing's two tables and tables more tables, each with as many columns as a table may have when read,
// their types named at length.
bool manyTables(const QString &path, int tables);
// The listing's tables, with item rows of texts longer than a tree holds, to about bytes in all.
bool overlongTexts(const QString &path, qint64 bytes);
// The largest listing the program writes: 32,767 nodes, all categories, each text of the longest length in
// characters of three bytes.
bool longest(const QString &path);
} // namespace CraftedListings
