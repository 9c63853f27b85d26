#include "store/RemoveListing.h"
#include "app/Shell.h"
#include "support/ListingFixture.h"

using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
class RemoveListingTest : public ListingFixture
{
protected:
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
    for (const char *name : {"", " "}) {
        state.dbName = QString::fromLatin1(name);
        removeListing(state);
    }
    EXPECT_TRUE(desktop.prompts().empty());
}

TEST_F(RemoveListingTest, AsksWithThePathInCapitalsThenDeletesTheFileAndItsLockAndStartsAfresh)
{
    const QString path = listing("groceries.MDB");
    writeBytes(pathOf(QStringLiteral("groceries.ldb")), "lock");
    writeBytes(pathOf(QStringLiteral("other.MDB")), "kept");
    categoryNode(QStringLiteral("Fruit"));
    state.lstSelected.addItem(QStringLiteral("x"), 9999, 1);
    state.dbName = path;
    state.bSaved = false;
    state.commands.apply(CommandEvent::EditingCommandCompleted);
    const QString question =
        QStringLiteral("Are you sure you want to PERMANENTLY remove the '%1' list?").arg(path.toUpper());

    desktop.answerMessage(MessageAnswer::No);
    removeListing(state);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(state.tvListing.count(), 2);

    desktop.answerMessage(MessageAnswer::Yes);
    removeListing(state);
    EXPECT_EQ(desktop.prompts(), (Prompts{message(question, 36), message(question, 36)}));
    EXPECT_EQ(filesInFolder(), QStringList{"other.MDB"});
    EXPECT_EQ(state.dbName, QStringLiteral(" "));
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(state.tvListing.count(), 1);
    EXPECT_EQ(state.lstSelected.count(), 0);
    EXPECT_FALSE(enabled(Command::Save));
    EXPECT_FALSE(enabled(Command::Print));
    EXPECT_TRUE(enabled(Command::RemoveListing));

    // Nothing to remove now, and nothing to ask about on the way out.
    removeListing(state);
    exitPath(state);
    EXPECT_EQ(desktop.prompts().size(), 2u);
}

TEST_F(RemoveListingTest, AListingThatCannotBeDeletedSaysSoAndChangesNothingElse)
{
    const QString gone = pathOf(QStringLiteral("gone.MDB"));
    categoryNode(QStringLiteral("Fruit"));
    state.dbName = gone;
    state.bSaved = false;
    desktop.answerMessage(MessageAnswer::Yes);
    desktop.answerMessage();
    removeListing(state);
    EXPECT_TRUE(desktop.prompts().back().text.startsWith(QStringLiteral("Error Number:  75 - ")));
    EXPECT_EQ(desktop.prompts().back().code, 48);
    EXPECT_EQ(state.dbName, gone);
    EXPECT_FALSE(state.bSaved);
    EXPECT_EQ(state.tvListing.count(), 2);
}
