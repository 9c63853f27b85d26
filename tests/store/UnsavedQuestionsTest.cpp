/*
 * Runs exit, New Listing and Open against an unsaved tree and checks the question each puts first.
 * Answers are queued on the scripted desktop before the call, in the order the prompts will come;
 * afterwards the recorded prompts are compared with the expected ones, along with the tree, the
 * saved flag and the folder. A caller may go on after No, or after Yes with a save that succeeded,
 * but not after Cancel or a failed save.
 */
#include "store/UnsavedQuestions.h"
#include "app/Startup.h"
#include "listing/ListingCommands.h"
#include "store/ListingTreeRows.h"
#include "store/NewListing.h"
#include "store/OpenListing.h"
#include "support/ListingFixture.h"

using Prompts = std::vector<ScriptedDesktop::Prompt>;
using Kind = ScriptedDesktop::PromptKind;

namespace {
const QString notSaved = QStringLiteral("The Category Listing has not been saved.\r\n");
const QString exitLine = QStringLiteral("Do you want to save it now?");
const QString newLine = QStringLiteral("Do you want to save it before starting a New List?");

class UnsavedQuestionsTest : public ListingFixture
{
protected:
    // Leaves two rows in the tree. A new list has one, so the tests read a count of 2 as a tree
    // nobody has replaced.
    void SetUp() override
    {
        tree().item(1).setSelected(true);
        addCategory(state);
        ASSERT_EQ(tree().count(), 2);
    }
    ScriptedDesktop::Prompt saveAsDialog() const
    {
        return {Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing As..."), 0, {}};
    }
};
} // namespace

TEST_F(UnsavedQuestionsTest, NothingIsAskedWhenTheTreeIsSaved)
{
    // Only the flag is set, nothing has been written: the flag alone keeps the callers from
    // asking.
    state.bSaved = true;
    exitQuestion(state);
    newListing(state);
    EXPECT_TRUE(desktop.prompts().empty());
}

TEST_F(UnsavedQuestionsTest, NoGoesOnWithoutWritingAndTheFlagStays)
{
    // New Listing replaces the tree but leaves the flag false, so exit asks again and needs its
    // own answer.
    desktop.answerMessage(MessageAnswer::No);
    newListing(state);
    desktop.answerMessage(MessageAnswer::No);
    EXPECT_TRUE(exitQuestion(state));
    EXPECT_EQ(desktop.prompts(), (Prompts{message(notSaved + newLine, 35), message(notSaved + exitLine, 35)}));
    EXPECT_TRUE(filesInFolder().isEmpty());
    EXPECT_FALSE(state.bSaved);
}

TEST_F(UnsavedQuestionsTest, AfterYesOnlyASaveThatHappenedLetsTheCallerGoOn)
{
    // The file exists beforehand so that choosing it brings up the replace question.
    const QString refused = pathOf(QStringLiteral("refused.MDB"));
    writeBytes(refused, "someone else's file");
    // The three ways in which the save after Yes can fail to happen.
    const struct
    {
        const char *name;
        std::function<void()> script;
    } failures[] = {
        {"cancelled", [&] { desktop.cancelFile(); }},
        {"replace refused, then cancelled",
         [&] {
             desktop.chooseFile(refused);
             desktop.answerMessage(MessageAnswer::No);
             desktop.cancelFile();
         }},
        {"write failed",
         [&] {
             FaultySqlite::failAtCall(1);
             desktop.chooseFile(pathOf(QStringLiteral("failing.MDB")));
             desktop.answerMessage();
         }},
    };
    // Each run returns true if the caller went on: exit says so itself, New Listing shows it by a
    // one-row tree, Open by its file dialog being the last prompt.
    const struct
    {
        const char *name;
        std::function<bool()> run;
    } callers[] = {
        {"exit", [&] { return exitQuestion(state); }},
        {"New Listing",
         [&] {
             newListing(state);
             return tree().count() == 1;
         }},
        {"Open",
         [&] {
             openListing(state);
             return desktop.prompts().back().kind == Kind::OpenFile;
         }},
    };
    // All nine runs share one state. What is checked after a run is also what the next one starts
    // from.
    for (const auto &caller : callers) {
        for (const auto &failure : failures) {
            SCOPED_TRACE(std::string(caller.name) + ", " + failure.name);
            desktop.answerMessage(MessageAnswer::Yes);
            failure.script();
            EXPECT_FALSE(caller.run());
            // Zero lets every call succeed again before the next script starts.
            FaultySqlite::failAtCall(0);
            EXPECT_FALSE(state.bSaved);
            EXPECT_EQ(tree().count(), 2);
            EXPECT_EQ(state.dbName, QString());
            EXPECT_EQ(bytesOf(refused), QByteArray("someone else's file"));
        }
    }
}

TEST_F(UnsavedQuestionsTest, CancelStopsEveryCallerWithNothingChangedAndNoDialogAfter)
{
    // Gives the selected list an entry to lose, so a count of 1 shows that it was not cleared.
    state.lstSelected.addItem(QStringLiteral("milk"), 9999, 1);
    const struct
    {
        const char *name;
        QString secondLine;
        std::function<void()> run;
    } callers[] = {
        {"exit", exitLine, [&] { EXPECT_FALSE(exitQuestion(state)); }},
        {"New Listing", newLine, [&] { newListing(state); }},
        {"Open", QStringLiteral("Do you want to save it before opening another listing?"), [&] { openListing(state); }},
    };
    for (const auto &caller : callers) {
        SCOPED_TRACE(caller.name);
        desktop.answerMessage(MessageAnswer::Cancel);
        caller.run();
        EXPECT_EQ(desktop.prompts().back(), message(notSaved + caller.secondLine, 35));
        EXPECT_EQ(tree().count(), 2);
        EXPECT_EQ(state.lstSelected.count(), 1);
        EXPECT_FALSE(state.bSaved);
        EXPECT_TRUE(enabled(Command::Save));
    }
    // Three callers with one question each; a dialog after Cancel would raise the count.
    EXPECT_EQ(desktop.prompts().size(), 3u);
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(UnsavedQuestionsTest, YesWithASaveThatHappenedGoesOn)
{
    const QString path = pathOf(QStringLiteral("kept.MDB"));
    desktop.answerMessage(MessageAnswer::Yes);
    desktop.chooseFile(path);
    newListing(state);
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(state.dbName, path);
    // The file still holds the category although the tree is back to one row, so the save came
    // before the replacement.
    EXPECT_EQ(desktop.listingFiles().read(path)->categories.size(), 1u);
    EXPECT_EQ(tree().count(), 1);
    EXPECT_TRUE(exitQuestion(state));
    EXPECT_EQ(desktop.prompts(), (Prompts{message(notSaved + newLine, 35), saveAsDialog()}));
}
