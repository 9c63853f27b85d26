#include "support/CraftedListings.h"

#include "model/NodeCollection.h"
#include "model/TextLimit.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr const char *tables = "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                               "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);";

bool runSql(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    done = sqlite3_close(db) == SQLITE_OK && done;
    return done;
}

// Appends what follows the file's pages, a block at a time, up to size bytes.
bool pad(int fd, off_t size, CraftedListings::Padding padding)
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        return false;
    if (padding == CraftedListings::Padding::Sparse)
        return ::ftruncate(fd, size) == 0;
    QByteArray block(1 << 20, '\0');
    quint32 noise = 12345;
    for (off_t at = end; at < size;) {
        if (padding == CraftedListings::Padding::Junk) {
            for (char &byte : block) {
                noise = noise * 1103515245u + 12345u;
                byte = static_cast<char>(noise >> 24);
            }
        }
        const auto length = static_cast<std::size_t>(std::min<off_t>(block.size(), size - at));
        if (::write(fd, block.constData(), length) != static_cast<ssize_t>(length))
            return false;
        at += static_cast<off_t>(length);
    }
    return true;
}
} // namespace

namespace CraftedListings {
bool small(const QString &path)
{
    return runSql(path, QByteArray(tables) + "INSERT INTO Category VALUES (-1, 1, 'Groceries'), (-1, 2, 'Fruit');"
                                             "INSERT INTO Item VALUES (2, 'Pear');");
}

bool padded(const QString &path, off_t size, Padding padding)
{
    if (!small(path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && pad(fd, size, padding);
    return ::close(fd) == 0 && done;
}

bool manyTables(const QString &path, int count)
{
    // Each column of a type with a long name: what a table definition costs the engine grows with it.
    QByteArray columns;
    for (int c = 0; c < 16; ++c)
        columns += (c ? ", c" : "c") + QByteArray::number(c) + " TEXT" + QByteArray(100, 'X');
    // Written into the schema as rows, all on the item table's pages: created one by one, each would look
    // through all the others.
    return runSql(path, QByteArray(tables) +
                            "INSERT INTO Category VALUES (-1, 1, 'Groceries');"
                            "PRAGMA writable_schema=ON;"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            QByteArray::number(count) +
                            ") INSERT INTO sqlite_schema SELECT 'table', 't' || i, 't' || i, (SELECT rootpage FROM "
                            "sqlite_schema WHERE name = 'Item'), 'CREATE TABLE t' || i || ' (" +
                            columns + ")' FROM n;");
}

bool overlongTexts(const QString &path, qint64 bytes)
{
    // Longer than a tree's longest text even in bytes, and than any value the reader lets the engine make.
    const qint64 length = 3 * MaxTextLength + 2000;
    return runSql(path, QByteArray(tables) +
                            "INSERT INTO Category VALUES (-1, 1, 'Groceries');"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            QByteArray::number(bytes / length) + ") INSERT INTO Item SELECT 1, printf('%0" +
                            QByteArray::number(length) + "d', i) FROM n;");
}

bool longest(const QString &path)
{
    // U+65E5, three bytes in UTF-8, repeated to the longest text.
    const QByteArray text = "replace(printf('%0" + QByteArray::number(MaxTextLength) + "d', 0), '0', char(26085))";
    return runSql(path, QByteArray(tables) +
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            QByteArray::number(NodeCollection::MaxCount) + ") INSERT INTO Category SELECT -1, i, " +
                            text + " FROM n;");
}
} // namespace CraftedListings
