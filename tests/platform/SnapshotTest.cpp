#include "platform/DbEngine.h"
#include "support/ListingFixture.h"

namespace {
class SnapshotTest : public ListingFixture
{};
} // namespace

// Rows put in order by a field come out as SQL's ORDER BY gives them (no value, numbers, texts by their UTF-8
// bytes, blobs), rows of equal value in the order they had: the order they are stored in, or an earlier sort's.
TEST_F(SnapshotTest, RowsSortAsOrderByDoes)
{
    const QString path = pathOf(QStringLiteral("rows.db"));
    runSql(path, "CREATE TABLE whole (k, n INTEGER);"
                 "INSERT INTO whole VALUES (3, 9), (1, 8), (3, 7), (-7, 6), (1, 5), (2, 4), (1, 3);"
                 "CREATE TABLE wide (k, n INTEGER);"
                 "INSERT INTO wide VALUES (100000, 9), (5, 8), (-100000, 7), (100000, 6), (5, 5), (-3, 4);"
                 "CREATE TABLE mixed (k, n INTEGER);"
                 "INSERT INTO mixed VALUES ('b', 19), (2.5, 18), (NULL, 17), (x'01', 16), (2, 15), ('é', 14),"
                 " ('z', 13), (NULL, 12), (3, 11), (x'00', 10), (2.5, 9), (-1, 8), ('b', 7);");
    DbEngine engine;
    Database db = engine.workspace(0).openDatabase(path);
    const struct
    {
        const char *table;
        QStringList sorts;
        const char *orderBy;
    } cases[] = {
        {"whole", {"k"}, "k, rowid"},  {"whole", {"n", "k"}, "k, n"}, {"mixed", {"k"}, "k, rowid"},
        {"mixed", {"n", "k"}, "k, n"}, {"whole", {"rowid"}, "rowid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " by " + c.orderBy);
        Snapshot rows = db.openSnapshot(QStringLiteral("SELECT k, n, rowid FROM %1").arg(c.table));
        for (const QString &field : c.sorts)
            rows.sortBy(field);
        Snapshot expected = db.openSnapshot(QStringLiteral("SELECT n FROM %1 ORDER BY %2").arg(c.table, c.orderBy));
        for (; !expected.eof() && !rows.eof(); expected.moveNext(), rows.moveNext())
            EXPECT_EQ(rows.integerValue(QStringLiteral("n")), expected.integerValue(QStringLiteral("n")));
        EXPECT_TRUE(expected.eof() && rows.eof());
    }
}
