/*
 * Checks what a listing file keeps of a node tree. Trees are turned into rows, written, read back
 * and rebuilt into a second tree, and both trees are compared as plain Shape values. One test
 * reads the written file with the sqlite3 program instead, which shows mistakes that writer and
 * reader share. The others check that writing refuses a path already in use and that sorting rows
 * by number keeps equal numbers in their order.
 */
#include "files/ListingRules.h"
#include "model/NumberedError.h"
#include "model/TextLimit.h"
#include "store/ListingTreeRows.h"
#include "support/ListingFixture.h"

#include <QProcess>

namespace {
// The tree as a person sees what a file keeps of it: the title, the categories in order with
// their items in order, and the items that hang directly under the top-level node.
struct Shape
{
    QString title;
    // A category without items has an entry with an empty list, so losing an empty category shows
    // as a difference.
    std::vector<std::pair<QString, QStringList>> categories;
    // Held apart from the categories, so a comparison does not see where loose items stood among
    // them.
    QStringList loose;
    bool operator==(const Shape &) const = default;
};

// Gives counts rather than texts, which keeps a failure readable even for the tree of 32767 nodes.
void PrintTo(const Shape &shape, std::ostream *out)
{
    *out << shape.title.toStdString() << " with " << shape.categories.size() << " categories and " << shape.loose.size()
         << " loose items";
}

// Needs a tree that already has its top-level node, number 1. Items directly under it are loose;
// its other children are taken as categories, and their children as items.
Shape shapeOf(const NodeCollection &tree)
{
    Shape shape{tree.item(1).text(), {}, {}};
    for (const Node *child : tree.item(1).children()) {
        if (Listing::isItem(*child)) {
            shape.loose << child->text();
            continue;
        }
        QStringList items;
        for (const Node *item : child->children())
            items << item->text();
        shape.categories.emplace_back(child->text(), items);
    }
    return shape;
}

using Builder = std::function<void(NodeCollection &)>;

Node &category(NodeCollection &tree, const QString &text)
{
    return Listing::newCategoryNode(tree, text);
}

// The parent is given by node number: 1 hangs the item under the top-level node, a category's
// index puts it in that category.
void item(NodeCollection &tree, int parent, const QString &text)
{
    Listing::newItemNode(tree, tree.item(parent), text);
}

class ListingFileTest : public ListingFixture
{
protected:
    // Writes the tree that build makes and compares it with what comes back. The builder receives
    // a tree that already holds node 1, so the first node it adds is number 2.
    Shape roundTrip(const Builder &build)
    {
        NodeCollection written;
        Listing::addTopLevelNode(written);
        build(written);
        const QString path = pathOf(QStringLiteral("round.MDB"));
        // Every call uses the same path, and write fails on an existing file.
        QFile::remove(path);
        desktop.listingFiles().write(path, ListingTreeRows::rowsOf(written));

        const std::optional<ListingRows> contents = desktop.listingFiles().read(path);
        EXPECT_TRUE(contents.has_value());
        NodeCollection opened;
        if (contents)
            ListingTreeRows::rebuild(opened, *contents);
        EXPECT_EQ(shapeOf(opened), shapeOf(written));
        // Each category carries its former node number in its key.
        for (int i = 2; i <= opened.count(); ++i) {
            const Node &node = opened.item(i);
            if (Listing::isItem(node))
                continue;
            EXPECT_TRUE(node.key().startsWith(QStringLiteral("UK")));
            // The digits after UK are looked up in the written tree. A category written as node 3
            // has the key UK3 whatever its number in the opened tree, and both nodes must have the
            // same text.
            EXPECT_EQ(written.item(node.key().mid(2).toInt()).text(), node.text());
        }
        return shapeOf(opened);
    }
};
} // namespace

TEST_F(ListingFileTest, SavingAndOpeningKeepsTitleCategoriesAndItemsInOrder)
{
    const std::pair<const char *, Builder> listings[] = {
        {"empty title", [](NodeCollection &tree) { tree.item(1).setText({}); }},
        {"only the top-level node", [](NodeCollection &) {}},
        {"items under the top-level node",
         [](NodeCollection &tree) {
             const int fruit = category(tree, QStringLiteral("Fruit")).index();
             item(tree, fruit, QStringLiteral("Apple"));
             item(tree, 1, QStringLiteral("Candles"));
             item(tree, 1, QStringLiteral("Matches"));
         }},
        {"items added after later categories",
         [](NodeCollection &tree) {
             // The items are added as Rye, Pear, Apple, Bagel, so the two categories' items are
             // interleaved. They must come back as Pear, Apple under Fruit and Rye, Bagel under
             // Bread: grouped, but not sorted by text.
             const int fruit = category(tree, QStringLiteral("Fruit")).index();
             const int bread = category(tree, QStringLiteral("Bread")).index();
             item(tree, bread, QStringLiteral("Rye"));
             item(tree, fruit, QStringLiteral("Pear"));
             item(tree, fruit, QStringLiteral("Apple"));
             item(tree, bread, QStringLiteral("Bagel"));
         }},
        {"unicode, quotes and markup",
         [](NodeCollection &tree) {
             tree.item(1).setText(QStringLiteral("Ünïcødé ✓ 日本語"));
             // Quotes and a semicolon would break a statement that had the text pasted into it.
             const int odd = category(tree, QStringLiteral("it's \"quoted\"; DROP TABLE Item; --")).index();
             item(tree, odd, QStringLiteral("<b>bold</b> &amp;"));
             // The nul sits inside the text; code that took the text as a C string would lose the
             // word after it.
             item(tree, odd, QStringLiteral("tab\there, new\r\nline, nul\u0000end"));
             // The longest texts, the second three bytes a unit when stored.
             item(tree, odd, QString(MaxTextLength, QLatin1Char('x')));
             item(tree, odd, QString(MaxTextLength, QChar(0x65E5)));
         }},
        {"32767 nodes",
         [](NodeCollection &tree) {
             // The top-level node and 1000 categories leave room for 31766 items. As 7 and 1000
             // share no factor, each run of 1000 items visits every category once, in the order 0,
             // 7, 14 and so on, so neighbouring items belong to different categories.
             std::vector<int> categories;
             for (int c = 0; c < 1000; ++c)
                 categories.push_back(category(tree, QStringLiteral("category %1").arg(c)).index());
             for (int i = 0; tree.count() < NodeCollection::MaxCount; ++i)
                 item(tree, categories[static_cast<std::size_t>(i * 7 % 1000)], QStringLiteral("item %1").arg(i));
         }},
    };
    for (const auto &[name, build] : listings) {
        SCOPED_TRACE(name);
        roundTrip(build);
    }
}

TEST_F(ListingFileTest, TheFileHoldsTheTablesAndRowsAnyReaderSees)
{
    Node &fruit = categoryNode(QStringLiteral("Fruit"));
    // Loose is created after Fruit but belongs to node 1, so its row must carry Cat 1 and not the
    // latest category's number.
    itemNode(tree().item(1), QStringLiteral("Loose"));
    itemNode(fruit, QStringLiteral("It's"));
    const QString path = pathOf(QStringLiteral("list.MDB"));
    desktop.listingFiles().write(path, ListingTreeRows::rowsOf(tree()));

    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-readonly"), path,
                  QStringLiteral("select group_concat(name || ':' || type, ',') from pragma_table_info('Category');"
                                 "select group_concat(name || ':' || type, ',') from pragma_table_info('Item');"
                                 "select SX_Valid_Table, Key, Desc from Category order by rowid;"
                                 "select Cat, Desc from Item order by rowid;")});
    // Also false when the program cannot be started, so a machine without sqlite3 fails here.
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    // The shell prints one line per row with | between columns. The top-level node is stored as a
    // category too, with key 1 and the title as its text.
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()),
              QStringLiteral("SX_Valid_Table:BOOLEAN,Key:SMALLINT,Desc:TEXT\n"
                             "Cat:SMALLINT,Desc:TEXT\n"
                             "-1|1|My List\n"
                             "-1|2|Fruit\n"
                             "1|Loose\n"
                             "2|It's\n"));
}

TEST_F(ListingFileTest, CreatingOverAnExistingFileFails)
{
    const QString path = pathOf(QStringLiteral("taken.MDB"));
    // Not a database at all: the refusal rests on the path being taken, not on what the file
    // holds.
    writeBytes(path, "keep me");
    try {
        desktop.listingFiles().write(path, ListingTreeRows::rowsOf(tree()));
        FAIL() << "wrote over an existing file";
    } catch (const NumberedError &error) {
        EXPECT_EQ(error.number(), 3204);
    }
    // The failed write must leave the existing file as it was.
    EXPECT_EQ(bytesOf(path), QByteArray("keep me"));
}

// The Jet reader's rows come in the order the file holds them: put in order of number as ORDER BY would, rows of
// equal number in the order they had.
TEST(ListingRulesTest, RowsSortByNumberKeepingTheOrderOfEqualNumbers)
{
    // Repeated numbers test the order of equals, and the ends of the 16-bit range catch a
    // comparison by 16-bit subtraction, which would wrap. The last case is an empty list.
    const std::vector<std::vector<int>> cases = {
        {3, 1, 3, -7, 1, 2, 1},
        {1, 2, 2, 5},
        {32767, -32768, 0, 32767, -32768, 5},
        {},
    };
    for (const std::vector<int> &numbers : cases) {
        std::vector<ListingRow> rows;
        // Each row's text is its starting position, which tells equal numbers apart. The first
        // case must give -7:3, 1:1, 1:4, 1:6, 2:5, 3:0, 3:2.
        for (const int number : numbers)
            rows.push_back({static_cast<qint16>(number), QString::number(rows.size())});
        std::vector<ListingRow> expected = rows;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ListingRow &a, const ListingRow &b) { return a.number < b.number; });
        ListingRules::sortByNumber(rows);
        // Joined as number:position, a failure prints both orders in full.
        QStringList order, expectedOrder;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            order << QStringLiteral("%1:%2").arg(rows[i].number).arg(rows[i].text);
            expectedOrder << QStringLiteral("%1:%2").arg(expected[i].number).arg(expected[i].text);
        }
        EXPECT_EQ(order, expectedOrder);
    }
}
