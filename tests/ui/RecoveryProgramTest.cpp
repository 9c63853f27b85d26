// The program itself, started, killed and started again in child processes of its own, each with the
// state folder of the test.
#include "files/ListingFiles.h"
#include "listing/ListingTree.h"
#include "store/ListingTreeRows.h"
#include "support/RecoveryRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// SORVIX_RECOVERY_CHILD must expand to a string literal, because QStringLiteral needs one at
// compile time.
const QString child = QStringLiteral(SORVIX_RECOVERY_CHILD);

// GoogleTest builds a new fixture for each test, so every test starts with an empty state folder
// and is never offered a copy left by another.
class RecoveryProgramTest : public testing::Test
{
protected:
    QString folder() const { return RecoveryRun::folderOf(stateHome.path()); }
    // Only names ending in .copy count: a copy set aside as .copy.damaged does not, and a folder
    // that does not exist yet gives 0.
    int copies() const { return static_cast<int>(QDir(folder()).entryList({QStringLiteral("*.copy")}).size()); }

    QTemporaryDir stateHome;
};
} // namespace

TEST_F(RecoveryProgramTest, KilledAtRandomMomentsTheNextStartRestoresTheLastTwoSeconds)
{
    // The fixed seed repeats the same draws on each run. The generator is passed on from round to
    // round, so the rounds differ from each other.
    std::mt19937 random(18);
    // Two from a new listing, one from a large one whose copy takes a while to write.
    for (const int nodes : {0, 0, 20000}) {
        const RecoveryRun::Round round = RecoveryRun::killRound(child, stateHome.path(), random, nodes);
        EXPECT_TRUE(round.fault.isEmpty()) << round.fault.toStdString();
    }
}

TEST_F(RecoveryProgramTest, RunningProgramsKeepTheirOwnCopiesAndTheNextStartOffersTheLeftOnesNewestFirst)
{
    const auto first = RecoveryRun::launch(child, stateHome.path(), {QStringLiteral("hold"), QStringLiteral("first")});
    // Output means the rename is done, but the copy is written later, hence the second wait.
    // Starting the second program only after the first copy exists makes "second" the newer one,
    // which the order of the offers below relies on.
    ASSERT_TRUE(first->waitForReadyRead(20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copies() == 1; }, 10000));
    const auto second =
        RecoveryRun::launch(child, stateHome.path(), {QStringLiteral("hold"), QStringLiteral("second")});
    ASSERT_TRUE(second->waitForReadyRead(20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copies() == 2; }, 10000));

    // Answering Yes would restore a copy that was wrongly offered. The child counts the copies
    // before it closes its window, so 2 also shows that an unchanged third program adds none.
    const RecoveryRun::Start third = RecoveryRun::startAndClose(child, stateHome.path(), QStringLiteral("Yes"));
    EXPECT_TRUE(third.closedNormally);
    EXPECT_TRUE(third.offers.isEmpty()) << third.offers.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(third.copies, 2);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(second->state(), QProcess::Running);
    EXPECT_EQ(copies(), 2);

    for (QProcess *program : {first.get(), second.get()}) {
        // On Unix this is SIGKILL, so nothing that runs on a normal close can tidy up the copies.
        // Waiting makes sure both processes are gone before the next start looks at the folder.
        program->kill();
        program->waitForFinished();
    }
    const RecoveryRun::Start next = RecoveryRun::startAndClose(child, stateHome.path(), QStringLiteral("No"));
    EXPECT_TRUE(next.closedNormally);
    ASSERT_EQ(next.offers.size(), 2);
    EXPECT_TRUE(next.offers[0].contains(QStringLiteral(" ('second')?  Discard"))) << next.offers[0].toStdString();
    EXPECT_TRUE(next.offers[1].contains(QStringLiteral(" ('first')?  Discard"))) << next.offers[1].toStdString();
    EXPECT_EQ(RecoveryRun::recoveryFiles(stateHome.path()), QStringList());
}

namespace {
// The next line the program prints, without its line break.
QString nextLine(QProcess &program)
{
    // A line may already be buffered from an earlier read, so that is checked before waiting.
    // After 20 seconds without output, or once the program ends, the loop gives up and the caller
    // compares whatever is there, possibly an empty string.
    while (!program.canReadLine() && program.waitForReadyRead(20000)) {
    }
    return QString::fromUtf8(program.readLine()).trimmed();
}
} // namespace

// A second program opening a listing that a first one has open says so, and opens it anyway when told to; a
// third, once both are killed, opens it without a word, and the start after it offers each one's work.
TEST_F(RecoveryProgramTest, ASecondProgramOnOneListingSaysSoAndEachOnesWorkIsOfferedAfterAKill)
{
    const QTemporaryDir listings;
    const QString path = listings.filePath(QStringLiteral("family.MDB"));
    NodeCollection tree;
    Listing::addTopLevelNode(tree).setText(QStringLiteral("Family"));
    ListingFiles().write(path, ListingTreeRows::rowsOf(tree));
    // The child opens the listing and then renames its top-level node to the name, so each program
    // has unsaved work on the same file.
    const auto open = [&](const char *name) {
        return RecoveryRun::launch(child, stateHome.path(), {QStringLiteral("open"), path, QString::fromLatin1(name)});
    };

    const auto first = open("first");
    // The first must have the listing open before the second starts, or either could be the one
    // that gets the message.
    ASSERT_EQ(nextLine(*first), QStringLiteral("held"));
    const auto second = open("second");
    EXPECT_EQ(nextLine(*second), QStringLiteral("message: 'family.MDB' is open in another Sorvix (process %1).  Open "
                                                "it read-only, or open it anyway?")
                                     .arg(first->processId()));
    // The child prints this only after the opening has returned, so the question was answered and
    // did not block it.
    ASSERT_EQ(nextLine(*second), QStringLiteral("held"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copies() == 2; }, 10000));
    for (QProcess *program : {first.get(), second.get()}) {
        program->kill();
        program->waitForFinished();
    }

    const RecoveryRun::Start next = RecoveryRun::startAndClose(child, stateHome.path(), QStringLiteral("No"));
    ASSERT_EQ(next.offers.size(), 2);
    // Both offers carry the file's name, not the names typed into the top-level nodes, so it is
    // the count of two that shows the copies were kept apart.
    for (const QString &offer : next.offers)
        EXPECT_TRUE(offer.contains(QStringLiteral(" ('family.MDB')?"))) << offer.toStdString();

    const auto third = open("third");
    // The child reports each box on a line of its own, so "held" as the very first line means that
    // no message and no offer came before it.
    EXPECT_EQ(nextLine(*third), QStringLiteral("held"));
    third->kill();
    third->waitForFinished();
}

TEST_F(RecoveryProgramTest, DamagedCopyIsAMessageAndIsSetAside)
{
    // No program has run in this state folder yet, so the test has to make it.
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString damaged = folder() + QStringLiteral("/1-0123456789abcdef.copy");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not what Sorvix writes");
    file.close();

    const RecoveryRun::Start start = RecoveryRun::startAndClose(child, stateHome.path(), QStringLiteral("Yes"));
    EXPECT_TRUE(start.closedNormally);
    EXPECT_TRUE(start.offers.isEmpty());
    // The one arg call fills both places marked %1, so the path appears in full each time.
    EXPECT_EQ(start.messages, QStringList{QStringLiteral("The recovery copy of unsaved work '%1' is damaged and cannot "
                                                         "be restored.  It is not a recovery copy of Sorvix.  It has "
                                                         "been set aside as '%1.damaged'.")
                                              .arg(damaged)});
    EXPECT_EQ(RecoveryRun::recoveryFiles(stateHome.path()),
              QStringList{QStringLiteral("1-0123456789abcdef.copy.damaged")});
}
