#include "listing/ListingCommands.h"
#include "selected/SelectedList.h"
#include "store/NewListing.h"
#include "store/SaveListing.h"
#include "support/ListingFixture.h"
#include "support/ListingSnapshot.h"

#include <random>

namespace {
// The listing and the Selected List without what the person selected, which is no change of its own.
ListingSnapshot contentsOf(const MainState &state)
{
    ListingSnapshot shot = ListingSnapshot::of(state);
    shot.selectedNode = 0;
    shot.currentEntry = -1;
    shot.bSaved = false;
    for (ListingSnapshot::EntryState &entry : shot.entries)
        entry.selected = false;
    return shot;
}

class ListingHistoryTest : public ListingFixture
{
protected:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    void selectAnyNode() { tree().item(1 + below(tree().count())).setSelected(true); }

    // One thing a person does: mostly the commands that change the listing or the Selected List, now and then
    // a selection of their own.
    void doSomething(int step)
    {
        ListBox &list = state.lstSelected;
        switch (below(9)) {
        case 0:
            selectAnyNode();
            break;
        case 1:
            selectAnyNode();
            addCategory(state);
            break;
        case 2:
            selectAnyNode();
            addItem(state);
            break;
        case 3:
            if (tree().count() > 1) {
                tree().item(2 + below(tree().count() - 1)).setSelected(true);
                removeSelection(state);
            }
            break;
        case 4: {
            Node &node = tree().item(1 + below(tree().count()));
            const QString old = node.text();
            node.setText(QStringLiteral("text %1").arg(step));
            nodeTextEdited(state, node.index(), old);
            break;
        }
        case 5:
            selectAnyNode();
            addPickedItem(state);
            break;
        case 6:
            desktop.answerInput(QStringLiteral("typed %1").arg(step));
            addMisc(state);
            break;
        case 7:
            if (list.count() > 1 && below(4) == 0) {
                desktop.answerMessage(MessageAnswer::Yes);
                removeAllItems(state);
            }
            break;
        default:
            for (int row = 0; row < list.count(); ++row)
                list.setSelected(row, below(3) == 0);
            removeSelected(state);
            break;
        }
    }

    void saveAs(const QString &path)
    {
        desktop.chooseFile(path);
        ASSERT_TRUE(saveListingAs(state));
        ASSERT_TRUE(state.bSaved);
    }
    void undoAll()
    {
        while (state.history.stack().canUndo())
            state.history.undo();
    }
    void redoAll()
    {
        while (state.history.stack().canRedo())
            state.history.redo();
    }

    std::mt19937 random;
};
} // namespace

// Whatever a person does, undoing all of it gives back the listing it started from, to the byte of the saved
// file, and redoing all of it gives back the listing it came to; only the saved tree counts as saved.
TEST_F(ListingHistoryTest, UndoingAndRedoingEverythingGivesBackBothEndsExactly)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        random.seed(seed);
        const auto file = [&](const char *name) { return pathOf(QStringLiteral("%1-%2.MDB").arg(name).arg(seed)); };
        newListing(state);
        for (int step = 0; step < 20; ++step)
            doSomething(step);
        saveAs(file("start"));
        const ListingSnapshot start = contentsOf(state);
        state.history.startAfresh();

        for (int step = 0; step < 200; ++step)
            doSomething(step);
        saveAs(file("end"));
        const ListingSnapshot end = contentsOf(state);

        undoAll();
        EXPECT_EQ(contentsOf(state), start);
        EXPECT_FALSE(state.bSaved);
        saveAs(file("start-again"));
        EXPECT_EQ(bytesOf(file("start-again")), bytesOf(file("start")));

        redoAll();
        EXPECT_EQ(contentsOf(state), end);
        EXPECT_FALSE(state.bSaved);
        saveAs(file("end-again"));
        EXPECT_EQ(bytesOf(file("end-again")), bytesOf(file("end")));

        // Back to the start, which is no longer the saved listing, and forward to the end, which is.
        undoAll();
        EXPECT_FALSE(state.bSaved);
        redoAll();
        EXPECT_TRUE(state.bSaved);
        state.history.undo();
        state.history.redo();
        EXPECT_TRUE(state.bSaved);
    }
}
