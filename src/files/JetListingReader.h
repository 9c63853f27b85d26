#pragma once

#include "files/ListingRows.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

// Reads a Jet database (the Windows program's listing files) through the Jet reader program in a child
// process: libmdb is not safe on damaged files, so nothing of it runs in the window's process. Whatever goes
// wrong in the child arrives as the error for a damaged database.
namespace JetListingReader {
// Whether the file starts as a Jet 3 or Jet 4 database does.
bool isJetFile(const QString &path);
// The same of a file open for reading; a descriptor that is not a regular file's is none.
bool isJetFile(int fd);

// One value of a row: none, a whole number, a real number, a text or bytes.
using Cell = std::variant<std::monostate, qint64, double, QString, QByteArray>;
struct Table
{
    std::vector<QString> columns;
    // Row after row, each as wide as columns.
    std::vector<Cell> cells;
};

// The named tables, by their names in lower case, at most maxRows rows each (more fail as Overflow); a table
// the file does not have is left out. Only the named columns are kept (all for none); of a text only as much as
// shows it is too long for the program, and of bytes only that they are bytes. A stop requested meanwhile ends
// the reader at once.
QHash<QString, Table> readTables(const QString &reader, const QString &path, const QStringList &tables,
                                 std::size_t maxRows, std::stop_token stop = {}, const QStringList &columns = {});

// The listing the file holds, in the rows' order; no value when the first category row by Key has no marker.
// A file without the tables fails with the table-not-found error.
std::optional<ListingRows> read(const QString &reader, const QString &path, std::stop_token stop = {});
} // namespace JetListingReader
