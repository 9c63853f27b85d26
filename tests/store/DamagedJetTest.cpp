#include "model/NumberedError.h"
#include "store/ListingTreeRows.h"
#include "support/JetListingWriter.h"
#include "support/ListingFixture.h"
#include "support/SandboxSupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace {
// Jet listings with 1 to 32 bytes changed at random: each one opens or gives a clean error within the
// reader's limits, never anything worse. One that opens has every row it had: damage that loses or adds
// rows is damage, never a smaller or larger tree.
class DamagedJetTest : public ListingFixture
{
protected:
    void SetUp() override { desktop.listingFiles().setJetReader(QStringLiteral(SORVIX_JET_READER)); }
};
} // namespace

TEST_F(DamagedJetTest, EveryDamagedListingOpensOrFailsCleanly)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const JetListingWriter::Listing originals[] = {JetListingWriter::generated(12, 40),
                                                   JetListingWriter::generated(300, 2000)};
    const QByteArray listings[] = {JetListingWriter::jet3(originals[0]), JetListingWriter::jet3(originals[1])};
    const QString path = pathOf(QStringLiteral("damaged.MDB"));
    int opened = 0;
    int failed = 0;
    for (quint32 seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QByteArray bytes = listings[seed % 2];
        const int changes = 1 + random.bounded(32);
        // Most changes go where libmdb looks first: the header, the maps and the table definitions.
        for (int i = 0; i < changes; ++i) {
            const int at =
                random.bounded(4) == 0 ? random.bounded(static_cast<int>(bytes.size())) : random.bounded(2048 * 6);
            bytes[at] = static_cast<char>(random.bounded(256));
        }
        writeBytes(path, bytes);
        QElapsedTimer timer;
        timer.start();
        try {
            if (const std::optional<ListingRows> contents = desktop.listingFiles().read(path)) {
                EXPECT_EQ(contents->categories.size() + 1, originals[seed % 2].categories.size());
                EXPECT_EQ(contents->items.size(), originals[seed % 2].items.size());
            }
            ++opened;
        } catch (const NumberedError &error) {
            EXPECT_FALSE(error.description().isEmpty());
            ++failed;
        }
        EXPECT_LT(timer.elapsed(), 10000);
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(opened, 0);
}
