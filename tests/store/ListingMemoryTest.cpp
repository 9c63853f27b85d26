// What reading a listing file costs: what the tree it holds needs, whatever else the file measures or defines.
// Each takes seconds on its own and far longer under memcheck, which these runs leave out.
#include "files/SqliteListingReader.h"
#include "model/NodeCollection.h"
#include "model/TextLimit.h"
#include "store/OpenListing.h"
#include "support/CraftedListings.h"
#include "support/ListingFixture.h"
#include "support/PeakMemory.h"

#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {
class ListingMemoryTest : public ListingFixture
{
protected:
    void open(const QString &path)
    {
        desktop.chooseFile(path);
        openListing(state);
    }
};
} // namespace

TEST_F(ListingMemoryTest, AFileFarLargerThanItsPagesCostsWhatItsTreeNeeds)
{
    // The open runs in a test program started afresh, whose peak so far is its own start.
    const QByteArray peakOpen = qgetenv("SORVIX_PEAK_OPEN");
    if (!peakOpen.isEmpty()) {
        const long before = peakResidentKiB();
        open(QString::fromLocal8Bit(peakOpen));
        std::fprintf(stderr, "opened %d nodes, peak grew %ld KiB\n", state.tvListing.count(),
                     peakResidentKiB() - before);
        return;
    }
    const QString path = pathOf(QStringLiteral("sparse.MDB"));
    ASSERT_TRUE(
        CraftedListings::padded(path, SqliteListingReader::MaxFileBytes - (1 << 20), CraftedListings::Padding::Sparse));
    QProcess opener;
    startAfresh(opener, QStringLiteral("SORVIX_PEAK_OPEN"), path);
    ASSERT_TRUE(opener.waitForFinished(60000));
    const QRegularExpressionMatch said = QRegularExpression(QStringLiteral("opened (\\d+) nodes, peak grew (\\d+) KiB"))
                                             .match(QString::fromLocal8Bit(opener.readAllStandardError()));
    ASSERT_TRUE(said.hasMatch());
    EXPECT_EQ(said.captured(1).toInt(), 3);
    EXPECT_LT(said.captured(2).toLong(), 64 << 10);
}

TEST_F(ListingMemoryTest, ASchemaOfThousandsOfTablesIsRefusedWithItsMessage)
{
    const QString path = pathOf(QStringLiteral("tables.MDB"));
    ASSERT_TRUE(CraftedListings::manyTables(path, 40000));
    desktop.answerMessage();
    open(path);
    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("Error Number:  3035 - The database '%1' defines more tables than this program "
                                     "can read; it is not a listing.")
                          .arg(path),
                      48));
    EXPECT_EQ(state.tvListing.count(), 1);
    EXPECT_EQ(state.dbName, QString());
}

// Every node a category, every text of the longest length in characters of three bytes: the most a reader is
// asked to hold, and still less than the engine's memory for a file would hold if it ordered the texts.
TEST_F(ListingMemoryTest, TheLongestListingOpens)
{
    const QString path = pathOf(QStringLiteral("longest.MDB"));
    ASSERT_TRUE(CraftedListings::longest(path));
    open(path);
    ASSERT_EQ(state.tvListing.count(), NodeCollection::MaxCount);
    const QString longest(MaxTextLength, QChar(0x65E5));
    EXPECT_EQ(state.tvListing.item(1).text(), longest);
    EXPECT_EQ(state.tvListing.item(NodeCollection::MaxCount).text(), longest);
    EXPECT_EQ(state.tvListing.item(NodeCollection::MaxCount).key(),
              QStringLiteral("UK%1").arg(NodeCollection::MaxCount));
}
