#include "app/MainState.h"
#include "platform/qt/ListingTreeView.h"
#include "support/ScriptedDesktop.h"
#include "ui/MainWindow.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

// What keeps the recovery copy learns of changes from this one signal.
TEST(WindowChangedTest, IsSignalledAfterACommandALabelEditAndARefusedClose)
{
    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
    window.show();
    QSignalSpy changed(&window, &MainWindow::changed);

    state.tvListing.item(1).setSelected(true);
    window.findChild<QPushButton *>(QStringLiteral("cmdListing_0"))->click();
    EXPECT_EQ(state.tvListing.count(), 2);
    EXPECT_EQ(changed.count(), 1);

    auto *tree = window.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
    ASSERT_TRUE(
        tree->treeModel().setData(tree->treeModel().indexOf(&state.tvListing.item(2)), QStringLiteral("Fruit")));
    EXPECT_EQ(changed.count(), 2);

    // Yes to saving, then the save cancelled: the window stays open.
    desktop.answerMessage(MessageAnswer::Yes);
    desktop.cancelFile();
    EXPECT_FALSE(window.close());
    EXPECT_EQ(changed.count(), 3);
}
