#pragma once

#include "platform/DbEngine.h"
#include "platform/NodeCollection.h"

#include <QString>

#include <optional>
#include <vector>

// A listing file: the table Category holds the top-level node and every category, the table Item
// every item, each under the node number it had when the file was written.
namespace ListingFile {
inline const QString categoryTable = QStringLiteral("Category");
inline const QString itemTable = QStringLiteral("Item");
inline const QString markerField = QStringLiteral("SX_Valid_Table");
inline const QString keyField = QStringLiteral("Key");
inline const QString descField = QStringLiteral("Desc");
inline const QString catField = QStringLiteral("Cat");
// Only the columns a listing needs, by name; the rows are put in order of Key and Cat after reading, so that
// the engine never sorts (or spills to disk) more than the row limit lets through.
inline const QString categoryQuery = QStringLiteral("select SX_Valid_Table, Key, Desc from Category");
inline const QString itemQuery = QStringLiteral("select Cat, Desc from Item");

struct Row
{
    qint16 number;
    QString text;
};

// What a listing file holds, read in full before the tree is touched.
struct Contents
{
    QString title;
    qint16 titleKey = 1;
    std::vector<Row> categories;
    std::vector<Row> items;
};

// Writes the whole tree into a new database at path, in one transaction. Memory that runs out is the engine's
// out-of-memory error, here as in read.
void write(DbEngine &engine, const QString &path, const NodeCollection &tree);

// Reads a listing file; no value when the file has the tables but not the listing marker, or tables that are
// not plainly stored (generated or hidden columns). A file without the tables fails with the engine's
// table-not-found error, a text longer than MaxTextLength with the engine's field-too-small error.
std::optional<Contents> read(DbEngine &engine, const QString &path);

// Builds the tree into an empty one: the top-level node, then each category followed by its items. Items that
// name no category of the file, the top-level node's among them, go under the top-level node.
void rebuild(NodeCollection &tree, const Contents &contents);
} // namespace ListingFile
