/*
 * Checks what the person is asked when exitPath or newListing meets an unsaved tree. The fixture
 * adds a category, each test queues its answers on the scripted desktop and runs the commands, and
 * the recorded prompts are then compared in order. The flag, the folder and the tree show whether
 * anything was written.
 */
#include "app/UnsavedQuestions.h"
#include "app/Shell.h"
#include "listing/ListingCommands.h"
#include "store/ListingFile.h"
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
    void SetUp() override
    {
        // The added category leaves the tree unsaved, so the No and Yes tests need not clear the
        // flag; it is also the one category the saved file must hold.
        tree().item(1).setSelected(true);
        addCategory(state);
    }
    ScriptedDesktop::Prompt saveAsDialog() const
    {
        return {Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing As..."), 0, {}};
    }
};
} // namespace

TEST_F(UnsavedQuestionsTest, NothingIsAskedWhenTheTreeIsSaved)
{
    state.bSaved = true;
    exitPath(state);
    newListing(state);
    EXPECT_TRUE(desktop.prompts().empty());
}

TEST_F(UnsavedQuestionsTest, NoGoesOnWithoutWritingAndTheFlagStays)
{
    desktop.answerMessage(MessageAnswer::No);
    newListing(state);
    desktop.answerMessage(MessageAnswer::No);
    exitPath(state);
    EXPECT_EQ(desktop.prompts(), (Prompts{message(notSaved + newLine, 36), message(notSaved + exitLine, 36)}));
    EXPECT_TRUE(filesInFolder().isEmpty());
    EXPECT_FALSE(state.bSaved);
}

TEST_F(UnsavedQuestionsTest, YesRunsSaveAsAndTheCallerGoesOnWhateverItDoes)
{
    desktop.answerMessage(MessageAnswer::Yes);
    desktop.cancelFile();
    exitPath(state);
    EXPECT_EQ(desktop.prompts(), (Prompts{message(notSaved + exitLine, 36), saveAsDialog()}));
    // Still false after the cancelled dialog, so newListing below asks again without a fresh
    // change.
    EXPECT_FALSE(state.bSaved);

    const QString path = pathOf(QStringLiteral("kept.MDB"));
    desktop.answerMessage(MessageAnswer::Yes);
    desktop.chooseFile(path);
    newListing(state);
    EXPECT_TRUE(state.bSaved);
    EXPECT_EQ(state.dbName, path);
    EXPECT_EQ(ListingFile::read(desktop.engine(), path)->categories.size(), 1u);
    // The file holds the category but the tree has one node left, so the save came before the
    // clearing.
    EXPECT_EQ(tree().count(), 1);
}
