#include "store/SaveListing.h"
#include "listing/ListingCommands.h"
#include "store/ListingFile.h"
#include "support/ListingFixture.h"

#include <sqlite3.h>

using Prompts = std::vector<ScriptedDesktop::Prompt>;
using Kind = ScriptedDesktop::PromptKind;

namespace {
class SaveListingTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        Node &fruit = categoryNode(QStringLiteral("Fruit"));
        itemNode(fruit, QStringLiteral("Apple"));
        state.bSaved = false;
    }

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

    ScriptedDesktop::Prompt replaceQuestion(const QString &name)
    {
        return message(
            QStringLiteral("The file '%1' already exists.  Do you want to replace the existing file?").arg(name), 68);
    }

    // A good listing at the path, so that a failed save can be checked against it byte for byte.
    QByteArray existingListing(const QString &path)
    {
        NodeCollection old;
        Listing::addTopLevelNode(old).setText(QStringLiteral("Old listing"));
        ListingFile::write(desktop.engine(), path, old);
        return bytesOf(path);
    }
};
} // namespace

TEST_F(SaveListingTest, SaveWritesANewFileAddingTheExtensionAndMarksTheTreeSaved)
{
    state.dbName = QStringLiteral("start");
    desktop.chooseFile(pathOf(QStringLiteral("groceries")));
    saveListing(state);

    expectDialog(QStringLiteral("Sorvix:  Save Listing"), pathOf(QStringLiteral("groceries.MDB")));
    EXPECT_EQ(desktop.prompts(), (Prompts{{Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing"), 0, {}}}));
    EXPECT_EQ(state.dbName, pathOf(QStringLiteral("groceries.MDB")));
    EXPECT_TRUE(state.bSaved);
    const auto contents = ListingFile::read(desktop.engine(), state.dbName);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->categories.size(), 1u);
    EXPECT_EQ(contents->items.size(), 1u);
    EXPECT_EQ(filesInFolder(), QStringList{"groceries.MDB"});
}

TEST_F(SaveListingTest, SaveReplacesAnExistingListingWithoutAsking)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    existingListing(path);
    desktop.chooseFile(path);
    saveListing(state);
    EXPECT_EQ(ListingFile::read(desktop.engine(), path)->categories.at(0).text, QStringLiteral("Fruit"));
    EXPECT_EQ(desktop.prompts().size(), 1u);
    EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
}

TEST_F(SaveListingTest, AReplacedListingKeepsItsPermissions)
{
    const QString path = pathOf(QStringLiteral("private.MDB"));
    existingListing(path);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, ownerOnly));
    desktop.chooseFile(path);
    saveListing(state);
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
}

TEST_F(SaveListingTest, SaveAsAsksBeforeReplacingAndNoKeepsTheFileAndTheCurrentListing)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    state.dbName = pathOf(QStringLiteral("current.MDB"));

    desktop.chooseFile(path);
    desktop.answerMessage(MessageAnswer::No);
    saveListingAs(state);

    EXPECT_EQ(desktop.prompts(), (Prompts{{Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing As..."), 0, {}},
                                          replaceQuestion(QStringLiteral("list.MDB"))}));
    EXPECT_EQ(bytesOf(path), old);
    // The refused file never becomes the listing that a plain Save would then replace.
    EXPECT_EQ(state.dbName, pathOf(QStringLiteral("current.MDB")));
    EXPECT_FALSE(state.bSaved);
    EXPECT_FALSE(enabled(Command::Save));

    desktop.chooseFile(path);
    desktop.answerMessage(MessageAnswer::Yes);
    saveListingAs(state);
    expectDialog(QStringLiteral("Sorvix:  Save Listing As..."), path);
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(state.dbName, path);
    EXPECT_TRUE(enabled(Command::Save));
    EXPECT_NE(bytesOf(path), old);
    EXPECT_EQ(ListingFile::read(desktop.engine(), path)->categories.at(0).text, QStringLiteral("Fruit"));
}

TEST_F(SaveListingTest, CancelChangesNothing)
{
    state.dbName = QStringLiteral("/somewhere/list.MDB");
    desktop.cancelFile();
    saveListingAs(state);
    desktop.cancelFile();
    saveListing(state);
    EXPECT_EQ(state.dbName, QStringLiteral("/somewhere/list.MDB"));
    EXPECT_FALSE(state.bSaved);
    EXPECT_FALSE(enabled(Command::Save));
    EXPECT_EQ(desktop.prompts().size(), 2u);
}

TEST_F(SaveListingTest, AFailureAtAnyStepOfTheWriteKeepsTheOldListingAndSaysSo)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    const QByteArray old = existingListing(path);
    desktop.engine().failAtCall(0);
    ListingFile::write(desktop.engine(), pathOf(QStringLiteral("count.MDB")), tree());
    const int calls = desktop.engine().callCount();
    QFile::remove(pathOf(QStringLiteral("count.MDB")));
    ASSERT_GT(calls, 10);

    for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE(call);
        desktop.engine().failAtCall(call);
        desktop.chooseFile(path);
        desktop.answerMessage();
        saveListing(state);
        EXPECT_EQ(desktop.prompts().back(),
                  message(QStringLiteral("Error Number:  3043 - Disk or network error."), 48));
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(filesInFolder(), QStringList{"list.MDB"});
        EXPECT_FALSE(state.bSaved);
    }
    desktop.engine().failAtCall(0);
    desktop.chooseFile(path);
    saveListing(state);
    EXPECT_TRUE(state.bSaved);
}

TEST_F(SaveListingTest, ATargetThatIsAFolderGivesAnErrorAndLeavesNoTrace)
{
    const QString folderTarget = pathOf(QStringLiteral("folder.MDB"));
    ASSERT_TRUE(QDir().mkdir(folderTarget));
    desktop.chooseFile(folderTarget);
    desktop.answerMessage();
    saveListingAs(state);
    EXPECT_TRUE(desktop.prompts().back().text.startsWith(QStringLiteral("Error Number:  75 - ")));
    EXPECT_EQ(desktop.prompts().back().code, 48);
    EXPECT_EQ(filesInFolder(), QStringList());
    EXPECT_FALSE(state.bSaved);
}

TEST_F(SaveListingTest, AFolderWithoutPermissionGivesAnErrorAndChangesNothing)
{
    // Root writes into any folder, so the engine is made to meet the refusal that an ordinary user meets.
    const QString target = pathOf(QStringLiteral("list.MDB"));
    state.dbName = pathOf(QStringLiteral("current.MDB"));
    desktop.engine().failAtCall(1, SQLITE_CANTOPEN);
    desktop.chooseFile(target);
    desktop.answerMessage();
    saveListing(state);
    EXPECT_EQ(desktop.prompts().back().text,
              QStringLiteral("Error Number:  3051 - The database engine cannot open the file '%1'. You may need "
                             "permission to read or write it.")
                  .arg(target));
    EXPECT_FALSE(state.bSaved);
    EXPECT_EQ(state.dbName, pathOf(QStringLiteral("current.MDB")));
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(SaveListingTest, AListingItsOwnerMayNotWriteIsNeverReplaced)
{
    const QString path = pathOf(QStringLiteral("protected.MDB"));
    const QByteArray old = existingListing(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    for (auto save : {&saveListing, +[](MainState &s) { saveListingAs(s); }}) {
        desktop.chooseFile(path);
        if (save != &saveListing)
            desktop.answerMessage(MessageAnswer::Yes);
        desktop.answerMessage();
        save(state);
        EXPECT_EQ(desktop.prompts().back(),
                  message(QStringLiteral("Error Number:  3027 - Cannot update. Database or object is read-only."), 48));
        EXPECT_EQ(bytesOf(path), old);
        EXPECT_EQ(filesInFolder(), QStringList{"protected.MDB"});
        EXPECT_FALSE(state.bSaved);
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
    saveListing(state);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(ListingFile::read(desktop.engine(), target)->categories.at(0).text, QStringLiteral("Fruit"));
    EXPECT_EQ(filesInFolder(), QStringList{"link.MDB"});
    EXPECT_EQ(QDir(pathOf(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden), QStringList{"target.MDB"});
    EXPECT_EQ(state.dbName, link);
    EXPECT_TRUE(state.bSaved);
}
