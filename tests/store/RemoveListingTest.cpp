/*
 * Checks that removing the current listing asks first, moves the file to the Trash, and deletes it
 * for good only after a second question. The path to remove comes from the state, and the answers
 * queued on the desktop decide how far the command goes. Prompts pile up over a whole test, so the
 * later comparisons cover the earlier rounds too. A refusal or a failure must leave the file, the
 * tree and the name alone, while success empties the state as at a fresh start.
 */
#include "store/RemoveListing.h"
#include "app/Startup.h"
#include "store/RecentListings.h"
#include "store/UnsavedQuestions.h"
#include "support/ListingFixture.h"
#include "support/TrashHome.h"

#include <QUrl>

using Prompt = ScriptedDesktop::Prompt;
using Prompts = std::vector<Prompt>;

namespace {
class RemoveListingTest : public ListingFixture
{
protected:
    TrashHome home;
    // The content is plain text and no database, which is enough because removal handles the file
    // as a whole; the same bytes are looked for in the Trash afterwards.
    QString listing(const char *name)
    {
        const QString path = pathOf(QString::fromLatin1(name));
        writeBytes(path, "listing");
        return path;
    }
};
} // namespace

TEST_F(RemoveListingTest, WithoutACurrentListingDoesNothing)
{
    // A lone space counts as no listing, just as an empty name does.
    for (const char *name : {"", " "}) {
        state.dbName = QString::fromLatin1(name);
        removeListing(state);
    }
    EXPECT_TRUE(desktop.prompts().empty());
}

TEST_F(RemoveListingTest, AsksWithThePathAsItIsThenTrashesTheFileDeletesItsLockAndStartsAfresh)
{
    const QString path = listing("Groceries.MDB");
    // The lock shares the listing's base name and must go with it, while the other listing has to
    // stay.
    writeBytes(pathOf(QStringLiteral("Groceries.ldb")), "lock");
    writeBytes(pathOf(QStringLiteral("other.MDB")), "kept");
    categoryNode(QStringLiteral("Fruit"));
    // The selected row, the unsaved flag and the edited tree give the fresh start something to
    // reset.
    state.lstSelected.addItem(QStringLiteral("x"), 9999, 1);
    state.dbName = path;
    state.bSaved = false;
    state.commands.apply(CommandEvent::EditingCommandCompleted);
    RecentListings::clear();
    RecentListings::remember(pathOf(QStringLiteral("other.MDB")));
    RecentListings::remember(path);
    Prompt question = message(QStringLiteral("Are you sure you want to remove the '%1' list?  It goes to the Trash, "
                                             "from where it can be restored.")
                                  .arg(path),
                              288);
    // The buttons carry their own captions, but the answers still arrive as Yes for the first and
    // No for the second.
    question.buttons = QStringList{QStringLiteral("Move to Trash"), QStringLiteral("Cancel")};

    desktop.answerMessage(MessageAnswer::No);
    removeListing(state);
    EXPECT_TRUE(QFile::exists(path));
    // The two nodes and both recent entries are still there, so a refusal has reset nothing.
    EXPECT_EQ(state.tvListing.count(), 2);
    EXPECT_EQ(RecentListings::paths().size(), 2);

    desktop.answerMessage(MessageAnswer::Yes);
    removeListing(state);
    EXPECT_EQ(desktop.prompts(), (Prompts{question, question}));
    // The removed listing also leaves the recent list, and the other entry keeps its place.
    EXPECT_EQ(RecentListings::paths(), QStringList{pathOf(QStringLiteral("other.MDB"))});
    EXPECT_EQ(filesInFolder(), QStringList{"other.MDB"});
    EXPECT_EQ(bytesOf(home.trashed(QStringLiteral("Groceries.MDB"))), QByteArray("listing"));
    // The file manager restores it to where it was.
    EXPECT_TRUE(bytesOf(home.trashInfo(QStringLiteral("Groceries.MDB")))
                    .contains("\nPath=" + QUrl::toPercentEncoding(path, "/") + '\n'));
    EXPECT_TRUE(state.dbName.isEmpty());
    EXPECT_TRUE(state.bSaved);
    // A fresh tree is not empty: it holds one node.
    EXPECT_EQ(state.tvListing.count(), 1);
    EXPECT_EQ(state.lstSelected.count(), 0);
    EXPECT_FALSE(enabled(Command::Save));
    EXPECT_FALSE(enabled(Command::Print));
    // The command stays enabled with no current listing, so it has to cope with an empty name
    // itself.
    EXPECT_TRUE(enabled(Command::RemoveListing));

    // Nothing to remove now, and nothing to ask about on the way out.
    removeListing(state);
    // The saved flag was set again by the removal, so leaving raises no question and the count
    // stays at two.
    exitQuestion(state);
    EXPECT_EQ(desktop.prompts().size(), 2u);
}

TEST_F(RemoveListingTest, WithoutATrashOnItsDiskAsksAgainBeforeDeletingForGood)
{
    // A Trash cannot be made where a file stands in the way of its folder.
    writeBytes(home.path(QStringLiteral("blocked")), "a file");
    home.setDataHome(home.path(QStringLiteral("blocked/data")));
    const QString path = listing("week.mdb");
    state.dbName = path;
    Prompt first = message(QStringLiteral("Are you sure you want to remove the '%1' list?  It goes to the Trash, "
                                          "from where it can be restored.")
                               .arg(path),
                           288);
    first.buttons = QStringList{QStringLiteral("Move to Trash"), QStringLiteral("Cancel")};
    // The path stands in the text twice, and one arg call fills both places because they carry the
    // same number.
    const QString second = QStringLiteral("The '%1' list cannot be moved to the Trash.\r\nAre you sure you want to "
                                          "PERMANENTLY remove the '%1' list?")
                               .arg(path);

    // Answers are used up in order: Yes to the Trash, then No to deleting for good.
    desktop.answerMessage(MessageAnswer::Yes);
    desktop.answerMessage(MessageAnswer::No);
    removeListing(state);
    EXPECT_EQ(bytesOf(path), QByteArray("listing"));
    EXPECT_EQ(state.dbName, path);

    desktop.answerMessage(MessageAnswer::Yes);
    desktop.answerMessage(MessageAnswer::Yes);
    removeListing(state);
    // Each round asks both questions again; the earlier refusal is not remembered.
    EXPECT_EQ(desktop.prompts(), (Prompts{first, message(second, 292), first, message(second, 292)}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(state.dbName.isEmpty());
}

TEST_F(RemoveListingTest, AListingThatCannotBeDeletedSaysSoAndChangesNothingElse)
{
    // The file is never created, so there is nothing to move or delete and the command ends in an
    // error.
    const QString gone = pathOf(QStringLiteral("gone.MDB"));
    categoryNode(QStringLiteral("Fruit"));
    state.dbName = gone;
    state.bSaved = false;
    desktop.answerMessage(MessageAnswer::Yes);
    // This answers the error message that follows the question.
    desktop.answerMessage();
    removeListing(state);
    EXPECT_TRUE(desktop.prompts().back().text.startsWith(QStringLiteral("Error Number:  75 - ")));
    EXPECT_EQ(desktop.prompts().back().code, 48);
    // The name, the unsaved flag and both nodes survive, so unsaved work is not lost to a failed
    // removal.
    EXPECT_EQ(state.dbName, gone);
    EXPECT_FALSE(state.bSaved);
    EXPECT_EQ(state.tvListing.count(), 2);
}
