#pragma once

// The largest listing the program holds (the top-level node, 1,000 categories and items up to 32,767 nodes),
// and the floor for writing it: the same rows saved by plain SQLite calls.
#include "files/Files.h"
#include "listing/ListingTree.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace FullListing {
// The full listing by default; smaller ones keep its shape, a category for every 32.767 nodes, as the window
// measure's listings of other sizes do.
inline void fill(NodeCollection &tree, int nodes = NodeCollection::MaxCount)
{
    const int count = std::max(1, (nodes * 1000 + NodeCollection::MaxCount / 2) / NodeCollection::MaxCount);
    Listing::addTopLevelNode(tree);
    std::vector<int> categories;
    for (int c = 0; c < count; ++c)
        categories.push_back(Listing::newCategoryNode(tree, QStringLiteral("category %1").arg(c)).index());
    for (int i = 0; tree.count() < nodes; ++i)
        Listing::newItemNode(tree, tree.item(categories[static_cast<std::size_t>(i % count)]),
                             QStringLiteral("an item of the listing, %1").arg(i));
}

inline void check(int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error("sqlite failed");
}

// The same rows by plain SQLite calls: one transaction, the same pragmas, the same sync and rename.
inline void saveWithPlainSqlite(const NodeCollection &tree, const QString &temporary, const QString &target)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(temporary).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                          nullptr));
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=FULL; BEGIN;"
                       "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                       "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);",
                       nullptr, nullptr, nullptr));
    sqlite3_stmt *category = nullptr, *item = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO Category VALUES (?1, ?2, ?3)", -1, &category, nullptr));
    check(sqlite3_prepare_v2(db, "INSERT INTO Item VALUES (?1, ?2)", -1, &item, nullptr));
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &node = tree.item(i);
        const QByteArray text = node.text().toUtf8();
        sqlite3_stmt *insert = Listing::isItem(node) ? item : category;
        int column = 1;
        // Category takes three values and Item two, so the counter leaves the text at column 3 or
        // 2.
        if (insert == category)
            sqlite3_bind_int(insert, column++, -1);
        sqlite3_bind_int(insert, column++, insert == category ? i : node.parent()->index());
        sqlite3_bind_text(insert, column, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), SQLITE_DONE);
        // A stepped statement must be reset before it can be bound again.
        sqlite3_reset(insert);
    }
    // Closing with a statement still open would return SQLITE_BUSY, and check would throw.
    sqlite3_finalize(category);
    sqlite3_finalize(item);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    check(sqlite3_close(db));
    LocalFiles().replace(temporary, target);
}
} // namespace FullListing
