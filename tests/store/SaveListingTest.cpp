/*
 * Checks what a save leaves on disk and in the state, both when it succeeds and when it is
 * refused, cancelled, broken off or killed. Save and Save As run on real files in a temporary
 * folder, with dialog choices and message answers queued beforehand. Failures are brought about
 * through injected SQLite errors, a heap limit, file permissions, a failing folder sync and child
 * processes. Old files are compared byte for byte and folders by their full list of names, so that
 * a damaged listing or a forgotten temporary shows up.
 */
#include "store/SaveListing.h"
#include "listing/ListingCommands.h"
#include "store/ListingTreeRows.h"
#include "support/ListingFixture.h"

#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Prompts = std::vector<ScriptedDesktop::Prompt>;
using Kind = ScriptedDesktop::PromptKind;

namespace {
// Starts each test with one unsaved category, Fruit, holding one item. No file belongs to the tree
// until a test sets the name or saves, so a plain Save shows the dialog first.
class SaveListingTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        Node &fruit = categoryNode(QStringLiteral("Fruit"));
        itemNode(fruit, QStringLiteral("Apple"));
        state.bSaved = false;
    }

    // Looks at the dialog after the command has ended, so the file name is the final one, with any
    // extension that was added.
    void expectDialog(const QString &title, const QString &fileName)
    {
        const FileDialog &dialog = desktop.fileDialog();
        EXPECT_TRUE(dialog.cancelError);
        EXPECT_EQ(dialog.defaultExt, QStringLiteral(".MDB"));
        EXPECT_EQ(dialog.dialogTitle, title);
        EXPECT_EQ(dialog.filter, QStringLiteral("SX List: *.mdb|*.MDB"));
        EXPECT_EQ(dialog.filterIndex, 1);
        EXPECT_EQ(dialog.fileName, fileName);
    }

    // The question names the file without its folder, so callers pass the bare name.
    ScriptedDesktop::Prompt replaceQuestion(const QString &name)
    {
        return message(
            QStringLiteral("The file '%1' already exists.  Do you want to replace the existing file?").arg(name), 68);
    }

    // A good listing at the path, so that a failed save can be checked against it byte for byte.
    QByteArray existingListing(const QString &path)
    {
        NodeCollection old;
        // The title differs from Fruit, so reading the first category tells whether the old or the
        // new tree is in the file.
        Listing::addTopLevelNode(old).setText(QStringLiteral("Old listing"));
        desktop.listingFiles().write(path, ListingTreeRows::rowsOf(old));
        return bytesOf(path);
    }
};
} // namespace

TEST_F(SaveListingTest, SaveWritesANewFileAddingTheExtensionAndMarksTheTreeSaved)
{
    // A lone space means that the tree has no file yet, so Save has to ask for one.
    state.dbName = QStringLiteral(" ");
    // Chosen without an extension; the dialog, the name in the state and the file on disk must all
    // end up with .MDB.
    desktop.chooseFile(pathOf(QStringLiteral("groceries")));
    saveListing(state);

    expectDialog(QStringLiteral("Sorvix:  Save Listing"), pathOf(QStringLiteral("groceries.MDB")));
    EXPECT_EQ(desktop.prompts(), (Prompts{{Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing"), 0, {}}}));
    EXPECT_EQ(state.dbName, pathOf(QStringLiteral("groceries.MDB")));
    EXPECT_TRUE(state.bSaved);
    // Reading the file back shows that it is a complete listing with the one category and the one
    // item, and not just a file of the right name.
    const auto contents = desktop.listingFiles().read(state.dbName);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->categories.size(), 1u);
    EXPECT_EQ(contents->items.size(), 1u);
    EXPECT_EQ(filesInFolder(), QStringList{"groceries.MDB"});
}

// A listing that has a file of ours is saved into it at once; a refused replace never makes that file its own.
TEST_F(SaveListingTest, SaveOfAListingWithItsOwnFileWritesItThereWithoutTheDialog)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    state.dbName = path;
    saveListing(state);
    EXPECT_TRUE(desktop.prompts().empty());
    // Bytes that differ prove that the file was written and not merely marked as saved.
    EXPECT_NE(bytesOf(path), old);
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.at(0).text, QStringLiteral("Fruit"));
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(state.dbName, path);
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
}

TEST_F(SaveListingTest, SaveReplacesAnExistingListingWithoutAsking)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    existingListing(path);
    desktop.chooseFile(path);
    saveListing(state);
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.at(0).text, QStringLiteral("Fruit"));
    // The one prompt is the dialog, shown because no name is set. Save asks no question about the
    // existing file, where Save As does.
    EXPECT_EQ(desktop.prompts().size(), 1u);
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
}

TEST_F(SaveListingTest, AReplacedListingKeepsItsPermissions)
{
    const QString path = pathOf(QStringLiteral("private.MDB"));
    existingListing(path);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A save puts a new file in the old one's place, and that file would come with default
    // permissions unless the old ones were carried over.
    ASSERT_TRUE(QFile::setPermissions(path, ownerOnly));
    desktop.chooseFile(path);
    saveListing(state);
    EXPECT_TRUE(state.bSaved);
    // Qt also reports what the current user may do, in the User flags, so these are masked out to
    // compare the owner, group and other bits alone.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
}

TEST_F(SaveListingTest, SaveAsAsksBeforeReplacingAndNoKeepsTheFileAndTheCurrentListing)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    // A current listing other than the chosen file makes it visible if a refused name were taken
    // over.
    state.dbName = pathOf(QStringLiteral("current.MDB"));

    // No goes back to the dialog, on the name refused; Cancel there ends the command.
    desktop.chooseFile(path);
    desktop.answerMessage(MessageAnswer::No);
    desktop.cancelFile();
    // The result is true only when the listing was written, so giving up in the second dialog
    // yields false.
    EXPECT_FALSE(saveListingAs(state));

    const ScriptedDesktop::Prompt dialog{Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing As..."), 0, {}};
    // The dialog appears twice, before and after the refused question.
    EXPECT_EQ(desktop.prompts(), (Prompts{dialog, replaceQuestion(QStringLiteral("list.MDB")), dialog}));
    EXPECT_EQ(desktop.fileDialog().fileName, path);
    EXPECT_EQ(bytesOf(path), old);
    // The refused file never becomes the listing that a plain Save would then replace.
    EXPECT_EQ(state.dbName, pathOf(QStringLiteral("current.MDB")));
    EXPECT_FALSE(state.bSaved);
    // Save stays disabled until a save has succeeded, which the second half checks.
    EXPECT_FALSE(enabled(Command::Save));

    // Each queued choice is used once, so the same file has to be chosen again for this round.
    desktop.chooseFile(path);
    desktop.answerMessage(MessageAnswer::Yes);
    saveListingAs(state);
    expectDialog(QStringLiteral("Sorvix:  Save Listing As..."), path);
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(state.dbName, path);
    EXPECT_TRUE(enabled(Command::Save));
    EXPECT_NE(bytesOf(path), old);
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.at(0).text, QStringLiteral("Fruit"));
}

TEST_F(SaveListingTest, CancelChangesNothing)
{
    state.dbName = QStringLiteral(" ");
    desktop.cancelFile();
    saveListingAs(state);
    desktop.cancelFile();
    saveListing(state);
    EXPECT_EQ(state.dbName, QStringLiteral(" "));
    EXPECT_FALSE(state.bSaved);
    EXPECT_FALSE(enabled(Command::Save));
    // One dialog for each command and no message: cancelling is not treated as an error.
    EXPECT_EQ(desktop.prompts().size(), 2u);
}

// A save the person cancels while it is written leaves the old listing, no temporary, and the flag as it was.
TEST_F(SaveListingTest, ASaveCancelledWhileItIsWrittenChangesNothing)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    state.dbName = path;
    // This holds for one piece of work only, so it is asked for again before the Save As below.
    desktop.cancelNextWork();
    saveListing(state);
    // Save As looks for the existing file as part of its work: cancelled there, it asks nothing more.
    desktop.chooseFile(path);
    desktop.cancelNextWork();
    EXPECT_FALSE(saveListingAs(state));
    EXPECT_EQ(bytesOf(path), old);
    // The list of names includes hidden files, so a temporary left by either cancelled save would
    // be seen here.
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
    EXPECT_FALSE(state.bSaved);
    // Both saves announced their work with the full path before they were cancelled.
    EXPECT_EQ(desktop.workShown(), (std::vector<QString>(2, QStringLiteral("Saving '%1'...").arg(path))));
    // Only Save As's dialog was shown: no message of a failure.
    ASSERT_EQ(desktop.prompts().size(), 1u);
}

TEST_F(SaveListingTest, AFailureAtAnyStepOfTheWriteKeepsTheOldListingAndSaysSo)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    // Zero makes no call fail but starts the count afresh, so that the trial write below measures
    // how many SQLite calls one save of this tree makes.
    FaultySqlite::failAtCall(0);
    desktop.listingFiles().write(pathOf(QStringLiteral("count.MDB")), ListingTreeRows::rowsOf(tree()));
    const int calls = FaultySqlite::callCount();
    // The trial file must go, since the loop expects the listing to be alone in the folder.
    QFile::remove(pathOf(QStringLiteral("count.MDB")));
    // With a count near zero the loop would run hardly at all and the test would pass without
    // checking anything.
    ASSERT_GT(calls, 10);

    // Each round breaks the next call in turn, from the first to the last, so every point at which
    // SQLite can fail during the write is tried.
    for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE(call);
        FaultySqlite::failAtCall(call);
        // A failed save sets no name, so the dialog comes up in each round and needs its choice
        // again; the answer after it closes the error message.
        desktop.chooseFile(path);
        desktop.answerMessage();
        saveListing(state);
        EXPECT_EQ(desktop.prompts().back(),
                  message(QStringLiteral("Error Number:  3043 - Disk or network error."), 48));
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
        EXPECT_FALSE(state.bSaved);
    }
    // With the fault switched off the same save succeeds, which shows that the failed rounds left
    // nothing behind to block it.
    FaultySqlite::failAtCall(0);
    desktop.chooseFile(path);
    saveListing(state);
    EXPECT_TRUE(state.bSaved);
}

TEST_F(SaveListingTest, ATargetThatIsNoRegularFileGivesAnErrorAndLeavesNoTrace)
{
    const QString folderTarget = pathOf(QStringLiteral("folder.MDB"));
    ASSERT_TRUE(QDir().mkdir(folderTarget));
    const QString pipeTarget = pathOf(QStringLiteral("pipe.MDB"));
    // Opening a pipe can wait forever for someone at the other end, so a save that opened its
    // target without looking at its type first would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeTarget).constData(), 0600), 0);
    for (const QString &target : {folderTarget, pipeTarget}) {
        SCOPED_TRACE(target.toStdString());
        desktop.chooseFile(target);
        desktop.answerMessage();
        saveListing(state);
        EXPECT_EQ(
            desktop.prompts().back(),
            message(QStringLiteral("Error Number:  75 - Path/File access error: %1 is not a regular file").arg(target),
                    48));
        // This list also covers folders and pipes, which the list of plain files leaves out.
        EXPECT_EQ(everythingInFolder(), (QStringList{"folder.MDB", "pipe.MDB"}));
        EXPECT_FALSE(state.bSaved);
    }
}

TEST_F(SaveListingTest, ANameThatLooksLikeAFormatSavesAndOpensAsTyped)
{
    // These names contain the place marks that QString::arg fills in. If a path were put into a
    // text and arg were then called on the result, the %1 or %L1 inside the path would be replaced
    // as well, and the wrong file would be written or named.
    for (const char *name : {"a%1b%2.MDB", "%2%1%L1.MDB"}) {
        const QString path = pathOf(QString::fromLatin1(name));
        desktop.chooseFile(path);
        saveListingAs(state);
        EXPECT_TRUE(state.bSaved);
        EXPECT_EQ(state.dbName, path);
        EXPECT_EQ(desktop.listingFiles().read(path)->categories.at(0).text, QStringLiteral("Fruit"));
    }
    // The names come back sorted, and the percent sign sorts before the letter a.
    EXPECT_EQ(filesInFolder(), (QStringList{"%2%1%L1.MDB", "a%1b%2.MDB"}));
}

TEST_F(SaveListingTest, ASaveRemovesWhatKilledSavesOfTheListingLeftUnlessASaveStillHoldsIt)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    // A temporary is named after its listing: a dot, the file name, the marker, sixteen
    // hexadecimal digits and the ending. A save may remove only names that fit this pattern for
    // its own listing.
    const QStringList stale{".list.MDB.sorvix-0123456789abcdef.tmp", ".list.MDB.sorvix-00000000000000ff.tmp"};
    const QString held = QStringLiteral(".list.MDB.sorvix-fedcba9876543210.tmp");
    // Not ours, or not this listing's.
    const QStringList others{".list.MDB.sorvix-notrandomdigits.tmp", ".other.MDB.sorvix-0123456789abcdef.tmp",
                             ".list.MDB.0123456789abcdef.tmp"};
    for (const QString &name : stale + others + QStringList{held})
        writeBytes(pathOf(name), "left behind");
    const int holder = ::open(QFile::encodeName(pathOf(held)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A lock taken with flock belongs to this one opening of the file, so it stands in the way of
    // the save even though both run in the same process. It has to be held until the save returns,
    // or the file would count as abandoned.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    desktop.chooseFile(path);
    saveListing(state);
    ::close(holder);
    EXPECT_TRUE(state.bSaved);
    QStringList expected = others + QStringList{held, "list.MDB"};
    // The folder's names arrive sorted, so the expected ones must be too.
    expected.sort();
    EXPECT_EQ(filesInFolder(), expected);
}

TEST_F(SaveListingTest, ASaveKilledPartWayLosesNothingAndTheNextSaveLeavesOneFile)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    // Big enough to be caught part-way.
    Node &big = categoryNode(QStringLiteral("Big"));
    // Twenty thousand texts of 500 characters make ten million characters, enough to keep the
    // writing busy while the parent looks for the temporary.
    for (int i = 0; i < 20000; ++i)
        itemNode(big, QString(500, QLatin1Char('a' + i % 26)));

    // The child gets its own copy of the tree and the desktop, so it can be killed in the middle
    // of a save while the parent keeps the state needed for the next one.
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    // The child leaves through _exit, which skips destructors and the rest of the test run;
    // otherwise it would clean up the temporary folder that the parent still uses.
    if (saver == 0) {
        desktop.chooseFile(path);
        saveListing(state);
        ::_exit(0);
    }
    // The name begins with a dot, so the search has to ask for hidden files.
    const auto temporaryExists = [&] {
        return QDir(folder.path())
                   .entryList({QStringLiteral(".list.MDB.sorvix-*.tmp")}, QDir::Files | QDir::Hidden)
                   .size() == 1;
    };
    EXPECT_TRUE(QTest::qWaitFor(temporaryExists, 10000));
    // The temporary exists from the start of the write; the short wait lets some data get into it
    // before the kill.
    QThread::msleep(20);
    ::kill(saver, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    // A child that finished by itself would have replaced the listing, and the checks below would
    // say nothing about a broken-off save.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
    EXPECT_EQ(bytesOf(path), old);
    // The old listing and the temporary, which a killed process has no chance to remove.
    EXPECT_EQ(filesInFolder().size(), 2);

    // The large category is dropped so that the next save is quick. The dead child's lock went
    // with it, so that save can remove the leftover.
    tree().remove(big.index());
    desktop.chooseFile(path);
    saveListing(state);
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.at(0).text, QStringLiteral("Fruit"));
}

TEST_F(SaveListingTest, AFolderThatCannotBeSyncedIsReportedAsAFailedSave)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    // The folder is synced after the new file has taken its place. Without that sync a crash could
    // still undo the replacement, so the failure counts as a failed save.
    desktop.failFolderSyncs(true);
    desktop.chooseFile(path);
    desktop.answerMessage();
    saveListing(state);
    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("Error Number:  75 - Path/File access error: %1 (Input/output error)")
                          .arg(QFileInfo(path).absolutePath()),
                      48));
    EXPECT_FALSE(state.bSaved);
    // The file is there under its final name, yet the tree stays unsaved, because it is not
    // certain that the file would survive a crash.
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
}

TEST_F(SaveListingTest, MemoryThatRunsOutIsAFailedSaveThatKeepsTheOldListing)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    Node &big = categoryNode(QStringLiteral("Big"));
    // Three million characters, far more than the 262144 bytes that SQLite may use below, so
    // memory runs out during the write.
    for (int i = 0; i < 3000; ++i)
        itemNode(big, QString(1000, QLatin1Char('x')));
    // The limit holds for the whole process, and the call returns the previous one so that it can
    // be put back.
    const sqlite3_int64 unlimited = sqlite3_hard_heap_limit64(256 << 10);
    desktop.chooseFile(path);
    desktop.answerMessage();
    saveListing(state);
    // Put back before anything else uses SQLite, or later reads and tests would run out of memory
    // as well.
    sqlite3_hard_heap_limit64(unlimited);
    EXPECT_EQ(desktop.prompts().back(), message(QStringLiteral("Error Number:  7 - Out of memory."), 48));
    EXPECT_FALSE(state.bSaved);
    EXPECT_EQ(bytesOf(path), old);
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
}

TEST_F(SaveListingTest, AMissingFolderIsSaidToBeMissing)
{
    const QString target = pathOf(QStringLiteral("gone/list.MDB"));
    desktop.chooseFile(target);
    desktop.answerMessage();
    saveListing(state);
    // The message quotes the whole path as chosen, although it is the folder that is missing.
    EXPECT_EQ(
        desktop.prompts().back(),
        message(QStringLiteral("Error Number:  3044 - '%1' isn't a valid path: the folder does not exist.").arg(target),
                48));
    EXPECT_FALSE(state.bSaved);
}

TEST_F(SaveListingTest, AFolderWithoutPermissionGivesAnErrorAndChangesNothing)
{
    // Root writes into any folder, so the engine is made to meet the refusal that an ordinary user meets.
    const QString target = pathOf(QStringLiteral("list.MDB"));
    state.dbName = pathOf(QStringLiteral("current.MDB"));
    // The first SQLite call is the one that fails, so nothing has been created yet and the folder
    // must stay empty.
    FaultySqlite::failAtCall(1, SQLITE_CANTOPEN);
    desktop.chooseFile(target);
    desktop.answerMessage();
    saveListingAs(state);
    EXPECT_EQ(desktop.prompts().back().text,
              QStringLiteral("Error Number:  3051 - The database engine cannot open the file '%1'. You may need "
                             "permission to read or write it.")
                  .arg(target));
    EXPECT_FALSE(state.bSaved);
    // The failed target has not taken the place of the current listing.
    EXPECT_EQ(state.dbName, pathOf(QStringLiteral("current.MDB")));
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(SaveListingTest, AListingItsOwnerMayNotWriteIsNeverReplaced)
{
    const QString path = pathOf(QStringLiteral("protected.MDB"));
    const QByteArray old = existingListing(path);
    // Replacing a file needs write permission on its folder, not on the file itself, so the system
    // alone would let the save through. The permissions of the old file have to be looked at
    // before it is replaced.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The plus sign turns the lambda into a plain function pointer, so that both entries have one
    // type; the lambda drops the result that Save As returns.
    for (auto save : {&saveListing, +[](MainState &s) { saveListingAs(s); }}) {
        desktop.chooseFile(path);
        // Save As asks about replacing before it tries to write, so it needs one more answer than
        // Save, ahead of the one for the error.
        if (save != &saveListing)
            desktop.answerMessage(MessageAnswer::Yes);
        desktop.answerMessage();
        save(state);
        EXPECT_EQ(desktop.prompts().back(),
                  message(QStringLiteral("Error Number:  3027 - Cannot update. Database or object is read-only."), 48));
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(filesInFolder(), QStringList{"protected.MDB"});
        EXPECT_FALSE(state.bSaved);
        // The name is still empty after the first round, which is why Save and Save As both start
        // with the dialog.
        EXPECT_EQ(state.dbName, QString());
    }
}

TEST_F(SaveListingTest, SavingOntoALinkReplacesWhereItLeadsAndKeepsTheLink)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("real")));
    const QString target = pathOf(QStringLiteral("real/target.MDB"));
    existingListing(target);
    const QString link = pathOf(QStringLiteral("link.MDB"));
    ASSERT_TRUE(QFile::link(target, link));

    desktop.chooseFile(link);
    // A replacement made at the link's own path would turn the link into a plain file and leave
    // the old target unchanged.
    saveListing(state);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(desktop.listingFiles().read(target)->categories.at(0).text, QStringLiteral("Fruit"));
    EXPECT_EQ(filesInFolder(), QStringList{"link.MDB"});
    // The folder of the target is searched as well, hidden files included, for a temporary left
    // beside it.
    EXPECT_EQ(QDir(pathOf(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden), QStringList{"target.MDB"});
    // The state keeps the path the person chose, not the one it leads to.
    EXPECT_EQ(state.dbName, link);
    EXPECT_TRUE(state.bSaved);
}

TEST_F(SaveListingTest, SavingThroughALinkedFolderWritesIntoTheFolderItLeadsTo)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("real")));
    const QString linked = pathOf(QStringLiteral("linked"));
    // Here the folder is the link and the file is new, so the path has to be followed although
    // nothing exists at its end yet.
    ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("real")), linked));
    const QString path = linked + QStringLiteral("/list.MDB");

    desktop.chooseFile(path);
    saveListing(state);

    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(state.dbName, path);
    EXPECT_EQ(QDir(pathOf(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden), QStringList{"list.MDB"});
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.at(0).text, QStringLiteral("Fruit"));
}

TEST_F(SaveListingTest, ALeftoverThatCannotBeRemovedStaysAndTheSaveSucceedsWithoutAWord)
{
    const QString leftover = pathOf(QStringLiteral(".list.MDB.sorvix-0123456789abcdef.tmp"));
    // A folder with the name of a leftover fits the pattern but cannot be deleted as a file,
    // whoever runs the test.
    ASSERT_TRUE(QDir().mkdir(leftover));
    desktop.chooseFile(pathOf(QStringLiteral("list.MDB")));
    saveListing(state);
    EXPECT_TRUE(state.bSaved);
    // The one prompt is the dialog; failing to tidy up is no reason to trouble the person with a
    // message.
    EXPECT_EQ(desktop.prompts().size(), 1u);
    EXPECT_EQ(everythingInFolder(), (QStringList{".list.MDB.sorvix-0123456789abcdef.tmp", "list.MDB"}));
}

TEST_F(SaveListingTest, ASaveElsewhereThatCleansUpMeanwhileLeavesTheNewFileAlone)
{
    // Runs a cleanup at the moment when the new content is written but still has its temporary
    // name, which by its pattern alone looks like something a killed save left behind.
    desktop.cleanUpBeforeReplace(true);
    desktop.chooseFile(pathOf(QStringLiteral("list.MDB")));
    saveListing(state);
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(desktop.prompts().size(), 1u);
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
}

TEST_F(SaveListingTest, AFolderThatCannotBeWrittenToIsNamedAsTheCause)
{
    // Root writes into any folder: the save runs as a user who may write the file but not the folder.
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    // The user the child switches to is neither the owner nor in the test's file group, so the
    // rights for others decide: they allow writing the file but only reading and entering the
    // folder.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                         QFileDevice::ExeOther));
    // The child's prompts exist only in its own memory, so the text of the message comes back
    // through a pipe.
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        // Giving up root cannot be taken back, so it happens in the child. If it fails, the exit
        // code 1 makes the check on the child's end fail.
        if (::getuid() == 0 && ::setuid(65534) != 0)
            ::_exit(1);
        desktop.chooseFile(path);
        desktop.answerMessage();
        saveListing(state);
        const QByteArray shown = desktop.prompts().back().text.toUtf8();
        (void)!::write(answer[1], shown.constData(), static_cast<size_t>(shown.size()));
        ::_exit(0);
    }
    ::close(answer[1]);
    QByteArray shown;
    char buffer[512];
    // Reading ends when no writing end is open any more, which is why the parent has closed its
    // own copy first; with it open this loop would never finish.
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        shown.append(buffer, got);
    ::close(answer[0]);
    int end = 0;
    // Waiting comes after reading, so a child with much to write cannot get stuck on a full pipe
    // while the parent waits for it.
    ASSERT_EQ(::waitpid(saver, &end, 0), saver);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0);
    // The folder is named rather than the file, since the file itself may be written and would
    // point to the wrong cause.
    EXPECT_EQ(QString::fromUtf8(shown),
              QStringLiteral("Error Number:  3051 - The folder '%1' cannot be written to. You may need permission to "
                             "write in it.")
                  .arg(folder.path()));
    EXPECT_EQ(bytesOf(path), old);
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
}
