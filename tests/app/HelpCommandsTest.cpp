#include "app/HelpCommands.h"
#include "support/StateFixture.h"

using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
class HelpCommandsTest : public StateFixture
{};
} // namespace

TEST_F(HelpCommandsTest, OnlineHelpShowsTheHelpFileAndRestoresThePointer)
{
    onlineHelp(state);
    EXPECT_EQ(desktop.helpFilesShown(), std::vector<QString>{QStringLiteral("/opt/sorvix/sx.hlp")});
    EXPECT_TRUE(desktop.prompts().empty());
    EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));
}

TEST_F(HelpCommandsTest, AFailedHelpSaysSoAndStillRestoresThePointer)
{
    desktop.setHelpResult(0);
    desktop.answerMessage();
    onlineHelp(state);
    EXPECT_EQ(desktop.prompts(),
              Prompts{message(QStringLiteral("Not enough memory to open help file.  Please close any open windows and "
                                             "retry."),
                              64)});
    EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));
}

TEST_F(HelpCommandsTest, AboutShowsTheNoticeLineByLine)
{
    desktop.answerMessage();
    helpAbout(state);
    ASSERT_EQ(desktop.prompts().size(), 1u);
    const ScriptedDesktop::Prompt &about = desktop.prompts().front();
    EXPECT_EQ(about.title, QStringLiteral("About Sorvix..."));
    EXPECT_EQ(about.code, 64);
    const QStringList lines = about.text.split(QStringLiteral("\r\n"));
    EXPECT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.contains(QStringLiteral("Sorvix (c) 2026 the Sorvix developers.")));
}
