/*
 * Checks both directions between a MainWindow and the MainState behind it: work done through the
 * window must be announced by its changed signal, and a state filled by RecoveryCopy::restore must
 * appear in views that are already on screen. A ScriptedDesktop answers for the person, so its
 * answers are set before the call that asks for them. Nodes are numbered from 1, the top-level
 * node first, while list rows start at 0.
 */
#include "app/MainState.h"
#include "app/RecoveryCopy.h"
#include "listing/ListingTree.h"
#include "desktop/qt/ListingTreeView.h"
#include "support/ScriptedDesktop.h"
#include "ui/MainWindow.h"

#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// What keeps the recovery copy learns of changes from this one signal.
TEST(RecoveryWindowTest, ChangedIsSignalledAfterACommandALabelEditAndARefusedClose)
{
    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
    window.show();
    // Attached after show, so signals from showing the window do not count. The counts below are
    // running totals, one more for each step.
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

// The views follow a restored state without changing it: the current entry stays unselected, the selected
// entry selected, and expanded nodes show expanded.
TEST(RecoveryWindowTest, RestoredWorkShowsAsItWasInTheViews)
{
    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A second state without a window, so the copy is taken from work that no view has touched.
    // Its nodes are 1 the top level, 2 Fruit and 3 apples.
    ScriptedDesktop otherDesktop;
    MainState worked{otherDesktop};
    Listing::addTopLevelNode(worked.tvListing);
    Node &fruit = Listing::newCategoryNode(worked.tvListing, QStringLiteral("Fruit"));
    Listing::newItemNode(worked.tvListing, fruit, QStringLiteral("apples")).setSelected(true);
    worked.tvListing.setExpanded(worked.tvListing.item(1), true);
    worked.tvListing.setExpanded(fruit, true);
    for (const char *text : {"apples", "pears", "plums"})
        worked.lstSelected.addItem(QString::fromLatin1(text), 2);
    worked.lstSelected.setSelected(0, true);
    // Row 1 is current while row 0 is selected: a view that selected the row it makes current
    // would fail the checks below.
    worked.lstSelected.setListIndex(1);

    RecoveryCopy::restore(state, RecoveryCopy::take(worked, 0));
    // Lets queued events of the views run, so that a late change back into the state would show.
    QTest::qWait(50);

    EXPECT_TRUE(state.lstSelected.isSelected(0));
    EXPECT_FALSE(state.lstSelected.isSelected(1));
    EXPECT_FALSE(state.lstSelected.isSelected(2));
    EXPECT_EQ(state.lstSelected.listIndex(), 1);
    auto *list = window.findChild<QListView *>(QStringLiteral("lstSelected"));
    EXPECT_EQ(list->selectionModel()->selectedIndexes(), QModelIndexList{list->model()->index(0, 0)});
    EXPECT_EQ(list->currentIndex().row(), 1);

    auto *tree = window.findChild<ListingTreeView *>(QStringLiteral("tvListing"));
    EXPECT_EQ(state.tvListing.selectedItem(), &state.tvListing.item(3));
    EXPECT_TRUE(tree->isExpanded(tree->treeModel().indexOf(&state.tvListing.item(2))));
    EXPECT_EQ(tree->treeModel().nodeAt(tree->currentIndex()), &state.tvListing.item(3));
}
