/*
 * Runs the help and About commands against a scripted desktop that records what they show. Set-up
 * writes a small help file and points the state at it, so help can succeed, fail in the viewer or
 * fail because the file is gone. Where a message is expected, its answer is queued before the
 * command runs.
 */
#include "app/HelpCommands.h"
#include "support/ListingFixture.h"

using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
class HelpCommandsTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        state.helpFile = pathOf(QStringLiteral("sx.hlp"));
        writeBytes(state.helpFile, "<html><title>Sorvix Help</title></html>");
    }
};
} // namespace

TEST_F(HelpCommandsTest, OnlineHelpShowsTheHelpFileAndRestoresThePointer)
{
    onlineHelp(state);
    EXPECT_EQ(desktop.helpFilesShown(), std::vector<QString>{pathOf(QStringLiteral("sx.hlp"))});
    EXPECT_TRUE(desktop.prompts().empty());
    EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));
}

TEST_F(HelpCommandsTest, AFailedHelpSaysSoWithThePointerRestoredFirst)
{
    // The help file exists at this point, so the failure comes from the viewer alone and gives the
    // memory message, not the one about a missing file.
    desktop.setHelpResult(false);
    desktop.answerMessage();
    onlineHelp(state);
    EXPECT_EQ(desktop.prompts(),
              Prompts{message(QStringLiteral("Not enough memory to open help file.  Please close any open windows and "
                                             "retry."),
                              64)});
    EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));

    // A missing help file is said as such, with where it was looked for; the viewer is not asked.
    QFile::remove(state.helpFile);
    desktop.answerMessage();
    onlineHelp(state);
    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("The help file could not be found.  It was looked for at '%1'.")
                          .arg(pathOf(QStringLiteral("sx.hlp"))),
                      64));
    // The record spans both calls: the one entry is from the first, and a second would mean the
    // missing file had been passed on.
    EXPECT_EQ(desktop.helpFilesShown().size(), 1u);
    // Taking the codes empties their record, so this pair belongs to the second call alone.
    EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));
}

TEST_F(HelpCommandsTest, AboutShowsTheNoticeLineByLine)
{
    desktop.answerMessage();
    helpAbout(state);
    // Stops the test here if nothing was shown, since front() on an empty list is undefined.
    ASSERT_EQ(desktop.prompts().size(), 1u);
    const ScriptedDesktop::Prompt &about = desktop.prompts().front();
    EXPECT_EQ(about.title, QStringLiteral("About Sorvix..."));
    EXPECT_EQ(about.code, 64);
    const QStringList lines = about.text.split(QStringLiteral("\r\n"));
    EXPECT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.contains(QStringLiteral("Sorvix (c) 2026 the Sorvix developers.")));
}
