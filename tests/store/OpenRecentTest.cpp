/*
 * Runs the commands that save, open and clear listings against a scripted desktop and checks what
 * the list of recent listings holds afterwards. Each test queues the file choices and message
 * answers a command will need before calling it, then reads the list, the state and the prompts
 * shown. The list lives in a settings file rather than in the state, which is why the last test
 * can feed it hand-written rows.
 */
#include "store/OpenRecent.h"
#include "store/ListingTreeRows.h"
#include "store/OpenListing.h"
#include "store/RecentListings.h"
#include "store/SaveListing.h"
#include "support/StateFixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {
using Kind = ScriptedDesktop::PromptKind;
using Prompts = std::vector<ScriptedDesktop::Prompt>;

class OpenRecentTest : public StateFixture
{
protected:
    // Entries outlive a test, so leftovers from an earlier one would shift the positions compared
    // below.
    OpenRecentTest() { RecentListings::clear(); }

    // A listing on disk whose top-level node carries the given title.
    QString listing(const QString &name, const QString &title)
    {
        // Built in a collection of its own, so writing the file leaves the state's tree and its
        // saved flag untouched.
        NodeCollection written;
        Listing::addTopLevelNode(written).setText(title);
        const QString path = folder.filePath(name);
        desktop.listingFiles().write(path, ListingTreeRows::rowsOf(written));
        return path;
    }

    QTemporaryDir folder;
};
} // namespace

TEST_F(OpenRecentTest, KeepsTheLastEightListingsOpenedOrSavedMostRecentFirst)
{
    QStringList saved;
    // Nine saves are one more than the list holds. The paths run from list8 down to list0, so the
    // first eight end at list1 and list0 has dropped off.
    for (int i = 0; i < 9; ++i) {
        saved.prepend(folder.filePath(QStringLiteral("list%1.MDB").arg(i)));
        desktop.chooseFile(saved.first());
        ASSERT_TRUE(saveListingAs(state));
    }
    EXPECT_EQ(RecentListings::paths(), saved.mid(0, 8));

    // Opening one again moves it to the head and keeps it once.
    desktop.chooseFile(saved[4]);
    openListing(state);
    ASSERT_EQ(state.dbName, saved[4]);
    QStringList expected = saved.mid(0, 8);
    // Index 4 is list4, so the order 8 7 6 5 4 3 2 1 becomes 4 8 7 6 5 3 2 1.
    expected.move(4, 0);
    EXPECT_EQ(RecentListings::paths(), expected);

    // The dialogs start in the last listing's folder.
    desktop.cancelFile();
    openListing(state);
    EXPECT_EQ(desktop.fileDialog().folder, folder.path());

    clearRecentListings(state);
    EXPECT_TRUE(RecentListings::paths().isEmpty());
    desktop.cancelFile();
    openListing(state);
    EXPECT_EQ(desktop.fileDialog().folder, QDir::homePath());
}

TEST_F(OpenRecentTest, OpensAfterTheUnsavedQuestionAndDropsAListingThatIsGone)
{
    const QString fruit = listing(QStringLiteral("fruit.MDB"), QStringLiteral("Fruit"));
    const QString gone = listing(QStringLiteral("gone.MDB"), QStringLiteral("Gone"));
    RecentListings::remember(fruit);
    RecentListings::remember(gone);
    categoryNode(QStringLiteral("unsaved"));
    state.bSaved = false;

    // No gives up the unsaved node and goes on with opening; the single prompt shows that no file
    // dialog comes up.
    desktop.answerMessage(MessageAnswer::No);
    openRecentListing(state, fruit);
    ASSERT_EQ(desktop.prompts().size(), 1u);
    EXPECT_EQ(desktop.prompts().front().code, 35);
    EXPECT_EQ(state.dbName, fruit);
    EXPECT_EQ(tree().item(1).text(), QStringLiteral("Fruit"));
    EXPECT_TRUE(state.bSaved);
    // Gone was remembered last and stood first; opening fruit has put it back at the head.
    EXPECT_EQ(RecentListings::paths(), (QStringList{fruit, gone}));

    ASSERT_TRUE(QFile::remove(gone));
    // The tree counts as saved since fruit was opened, so the one answer is for the message about
    // the missing file.
    desktop.answerMessage();
    openRecentListing(state, gone);
    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("The listing '") + gone +
                          QStringLiteral("' is no longer there.  It has been taken off the list of recent listings."),
                      48));
    EXPECT_EQ(state.dbName, fruit);
    EXPECT_EQ(tree().item(1).text(), QStringLiteral("Fruit"));
    EXPECT_EQ(RecentListings::paths(), QStringList{fruit});
}

TEST_F(OpenRecentTest, ASettingsFileEditedByHandGivesOnlyAbsolutePathsOnceAndNoMoreThanEight)
{
    // This object serves only to learn the path of the file. Its two names must match those the
    // list is stored under, or the rows written below would not be read.
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sorvix"), QStringLiteral("sorvix"))
            .fileName();
    // Only row 2 of these six yields an entry: row 1 is relative, row 3 a duplicate, row 4 a
    // serialised variant, row 5 is 5001 characters long and row 6 is empty.
    QStringList lines{QStringLiteral("[RecentListings]"),
                      QStringLiteral("size=40"),
                      QStringLiteral("1\\path=relative/list.MDB"),
                      QStringLiteral("2\\path=/lists/a.MDB"),
                      QStringLiteral("3\\path=/lists/a.MDB"),
                      QStringLiteral("4\\path=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"),
                      QStringLiteral("5\\path=/") + QString(5000, QLatin1Char('x')),
                      QStringLiteral("6\\path=")};
    for (int i = 7; i <= 40; ++i)
        lines << QStringLiteral("%1\\path=/lists/%1.MDB").arg(i);
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(lines.join(QLatin1Char('\n')).toUtf8());
    // Closing flushes the rows to disk before the list is read.
    settings.close();

    // One path from row 2 and seven from rows 7 to 13 make eight; the rows from 14 on are left
    // out.
    QStringList expected{QStringLiteral("/lists/a.MDB")};
    for (int i = 7; i <= 13; ++i)
        expected << QStringLiteral("/lists/%1.MDB").arg(i);
    EXPECT_EQ(RecentListings::paths(), expected);
    // The folder of a listing that is not there is no place to start a dialog in.
    EXPECT_EQ(RecentListings::lastFolder(), QDir::homePath());

    // A size no list has, over rows none of which holds a path: read at once (within the test's time limit), and
    // nothing found.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write("[RecentListings]\nsize=2147483647\n1\\path=relative\n");
    settings.close();
    EXPECT_EQ(RecentListings::paths(), QStringList());
}
