#include "support/ListingSnapshot.h"
#include "support/ProgramWindow.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {
// Fruit (2) with Apple (3), Pear (4) and, added last, Plum (7), expanded; Bread (5) with Rye (6), folded; and a
// Selected List that names both categories, a typed entry and one whose category went, with Rye selected and
// current.
void arrangeListing(Program &p)
{
    // Works on the state directly and not through the window's commands, so none of this becomes a
    // step that Undo could take back.
    NodeCollection &tree = p.state.tvListing;
    Node &fruit = Listing::newCategoryNode(tree, QStringLiteral("Fruit"), QStringLiteral("UK2"));
    Listing::newItemNode(tree, fruit, QStringLiteral("Apple"));
    Listing::newItemNode(tree, fruit, QStringLiteral("Pear"));
    Node &bread = Listing::newCategoryNode(tree, QStringLiteral("Bread"), QStringLiteral("UK5"));
    Listing::newItemNode(tree, bread, QStringLiteral("Rye"));
    Listing::newItemNode(tree, fruit, QStringLiteral("Plum"));
    tree.putExpanded(tree.item(1), true);
    tree.putExpanded(fruit, true);
    ListBox &list = p.state.lstSelected;
    list.addItem(QStringLiteral("Apple"), 2);
    list.addItem(QStringLiteral("Rye"), 5);
    list.addItem(QStringLiteral("milk"), 9999, 1);
    list.addItem(QStringLiteral("gone"), 0, 2);
    list.setSelected(1, true);
    list.setListIndex(1);
}

// Sends a real mouse click, which a disabled button ignores, so the button has to be enabled for
// the change to happen.
void click(Program &p, const char *button)
{
    QPushButton *b = p.child<QPushButton>(button);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Scrolls first, because visualRect gives the place in the viewport as it is scrolled now. The
// point is therefore good only for events sent to the viewport, and only until the view scrolls
// again.
QPoint centreOf(Program &p, Node &node)
{
    ListingTreeView *view = p.tree();
    view->scrollTo(view->treeModel().indexOf(&node));
    return view->visualRect(view->treeModel().indexOf(&node)).center();
}

// Sends the key to the window itself, so it has to work as a shortcut and not through whichever
// view has the focus.
void press(Program &p, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&p.window, key, modifiers);
}

// One change and how to make it. The arrange step runs before the first snapshot, so what it does
// belongs to the state Undo must return to; the make step runs between the snapshots. The change
// text is what the menu must show after Undo or Redo.
struct UndoCase
{
    const char *change;
    std::function<void(Program &)> arrange;
    std::function<void(Program &)> make;
};
} // namespace

// Every change a person can make, made through the window, then undone and made again with each of the keys:
// each step gives back exactly the tree, the Selected List and the unsaved flag of the moment it returns to.
TEST(UndoRedoTest, EveryChangeUndoesToTheStateBeforeAndRedoesToTheStateAfter)
{
    const UndoCase cases[] = {
        {"Add Category",
         [](Program &p) {
             p.state.tvListing.putExpanded(p.state.tvListing.item(1), false);
             p.state.tvListing.item(6).setSelected(true);
         },
         [](Program &p) { click(p, "cmdListing_0"); }},
        {"Add Item", [](Program &p) { p.state.tvListing.item(5).setSelected(true); },
         [](Program &p) { click(p, "cmdListing_1"); }},
        {"Edit Text", [](Program &p) { p.state.tvListing.item(4).setSelected(true); },
         [](Program &p) {
             // Return commits the edit. If no editor opened, nothing changes and the comparison of
             // the two snapshots stops the test.
             if (QLineEdit *editor = p.typeInPlace(p.state.tvListing.item(4), QStringLiteral("Pears")))
                 QTest::keyClick(editor, Qt::Key_Return);
         }},
        {"Remove Selection", [](Program &p) { p.state.tvListing.item(2).setSelected(true); },
         [](Program &p) {
             // Node 2 is Fruit, which has Apple, Pear and Plum under it, so Undo has to bring back
             // a whole branch and not one node.
             p.tree()->setFocus();
             QTest::keyClick(p.tree(), Qt::Key_Delete);
         }},
        {"Add to Selected List", [](Program &p) { p.state.tvListing.item(4).setSelected(true); },
         [](Program &p) {
             // One point serves both the click and the double click, which must land on the same
             // row.
             const QPoint at = centreOf(p, p.state.tvListing.item(4));
             QTest::mouseClick(p.tree()->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(p.tree()->viewport(), Qt::LeftButton, {}, at);
         }},
        {"Add to Selected List", [](Program &p) { p.state.tvListing.item(6).setSelected(true); },
         [](Program &p) {
             // The same command as in the case before, reached by the keyboard, on an item of the
             // folded category.
             p.tree()->setFocus();
             QTest::keyClick(p.tree(), Qt::Key_Return);
         }},
        {"Add Misc", [](Program &p) { p.desktop.answerInput(QStringLiteral("  bread  ")); },
         [](Program &p) { click(p, "cmdSelected_2"); }},
        {"Remove All Items", [](Program &p) { p.desktop.answerMessage(MessageAnswer::Yes); },
         [](Program &p) { click(p, "cmdSelected_0"); }},
        {"Remove Selected", [](Program &p) { p.state.lstSelected.setSelected(3, true); },
         [](Program &p) { click(p, "cmdSelected_1"); }},
    };
    for (const UndoCase &c : cases) {
        SCOPED_TRACE(c.change);
        // A new program for each case, so its history holds the one change made here and nothing
        // from the case before.
        auto p = std::make_unique<Program>();
        arrangeListing(*p);
        c.arrange(*p);
        // Lets the views finish what the arrangement set off; otherwise a late effect would be
        // taken for part of the change.
        QApplication::processEvents();
        const ListingSnapshot before = ListingSnapshot::of(p->state);
        c.make(*p);
        QApplication::processEvents();
        const ListingSnapshot after = ListingSnapshot::of(p->state);
        // A change that did nothing would make both snapshots equal, and every comparison below
        // would then pass without testing anything.
        ASSERT_NE(after, before);
        QAction *undo = p->action("mnuUndo");
        QAction *redo = p->action("mnuRedo");
        EXPECT_EQ(undo->text(), QStringLiteral("&Undo ") + QString::fromLatin1(c.change));
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());

        // Qt delivers shortcuts only in an active window.
        p->activate();
        // Goes back and forth twice, because Redo has two keys and each must start from the undone
        // state. The expected snapshots are references to the two locals above, which outlive the
        // array.
        const struct
        {
            const char *keys;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const ListingSnapshot &expected;
        } steps[] = {
            {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, before},
            {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, after},
            {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, before},
            {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, after},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.keys);
            press(*p, step.key, step.modifiers);
            QApplication::processEvents();
            EXPECT_EQ(ListingSnapshot::of(p->state), step.expected);
        }
        // The last step left the change made, so this takes it back and empties the undo side:
        // Redo now names the change, while Undo loses its name and is disabled.
        p->state.history.undo();
        EXPECT_EQ(redo->text(), QStringLiteral("&Redo ") + QString::fromLatin1(c.change));
        EXPECT_EQ(undo->text(), QStringLiteral("&Undo"));
        EXPECT_FALSE(undo->isEnabled());
    }
}

// A text still being typed in place is committed by the next command, and undone on its own.
TEST(UndoRedoTest, AnEditCommittedByACommandIsAChangeOfItsOwn)
{
    Program p;
    arrangeListing(p);
    p.state.tvListing.item(3).setSelected(true);
    const ListingSnapshot start = ListingSnapshot::of(p.state);
    // No Return follows, so the editor is still open when the button is clicked.
    p.typeInPlace(p.state.tvListing.item(3), QStringLiteral("Apples"));
    click(p, "cmdListing_0");
    // Seven arranged nodes and the new category make 8; the text check shows that the open edit
    // was committed and not dropped.
    ASSERT_EQ(p.state.tvListing.count(), 8);
    EXPECT_EQ(p.state.tvListing.item(3).text(), QStringLiteral("Apples"));

    // Takes back only the category, from 8 nodes to 7. Apples stays, and the edit is the next step
    // to undo.
    p.action("mnuUndo")->trigger();
    EXPECT_EQ(p.state.tvListing.count(), 7);
    EXPECT_EQ(p.state.tvListing.item(3).text(), QStringLiteral("Apples"));
    EXPECT_EQ(p.action("mnuUndo")->text(), QStringLiteral("&Undo Edit Text"));
    p.action("mnuUndo")->trigger();
    EXPECT_EQ(ListingSnapshot::of(p.state), start);

    // Undo itself commits an open edit first, and then takes it back.
    p.typeInPlace(p.state.tvListing.item(3), QStringLiteral("Apples"));
    p.action("mnuUndo")->trigger();
    EXPECT_EQ(p.state.tvListing.item(3).text(), QStringLiteral("Apple"));
    EXPECT_EQ(p.action("mnuRedo")->text(), QStringLiteral("&Redo Edit Text"));
}

// Save marks where the file stands in the history; New Listing and Open begin a history of their own.
TEST(UndoRedoTest, SaveMarksTheSavedStateAndNewListingAndOpenStartAfresh)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.MDB"));
    Program p;
    // Makes two changes before saving: a category, which goes into the file, and the typed entry
    // milk, which does not.
    p.state.tvListing.item(1).setSelected(true);
    click(p, "cmdListing_0");
    p.desktop.answerInput(QStringLiteral("milk"));
    click(p, "cmdSelected_2");
    p.desktop.chooseFile(path);
    p.action("mnuSaveAs")->trigger();
    ASSERT_TRUE(p.state.bSaved);

    // The typed entry is not part of the file: taking it back leaves the listing saved.
    p.action("mnuUndo")->trigger();
    EXPECT_EQ(p.state.lstSelected.count(), 0);
    EXPECT_TRUE(p.state.bSaved);
    // This step takes back the category, which the file does hold, so only the top-level node is
    // left and the listing no longer matches the file.
    p.action("mnuUndo")->trigger();
    EXPECT_EQ(p.state.tvListing.count(), 1);
    EXPECT_FALSE(p.state.bSaved);
    EXPECT_TRUE(p.action("mnuSave")->isEnabled());
    EXPECT_TRUE(p.action("mnuPrint")->isEnabled());
    // The first Redo brings the category back and with it the match with the file; the second
    // brings back milk, which again makes no difference to the flag.
    p.action("mnuRedo")->trigger();
    EXPECT_TRUE(p.state.bSaved);
    p.action("mnuRedo")->trigger();
    EXPECT_TRUE(p.state.bSaved);

    // A change on top of the saved state, undone, gives the saved state back.
    click(p, "cmdListing_1");
    EXPECT_FALSE(p.state.bSaved);
    p.action("mnuUndo")->trigger();
    EXPECT_TRUE(p.state.bSaved);

    // The listing is saved at this point, so no answer about saving is set.
    p.action("mnuNewList")->trigger();
    EXPECT_FALSE(p.action("mnuUndo")->isEnabled());
    EXPECT_FALSE(p.action("mnuRedo")->isEnabled());

    p.state.tvListing.item(1).setSelected(true);
    click(p, "cmdListing_0");
    // The new category is unsaved, so opening asks about it first; No lets the open go on to the
    // file dialog.
    p.desktop.answerMessage(MessageAnswer::No);
    p.desktop.chooseFile(path);
    p.action("mnuOpenList")->trigger();
    // The top-level node and the category that was saved. The item added later and undone never
    // reached the file.
    EXPECT_EQ(p.state.tvListing.count(), 2);
    EXPECT_TRUE(p.state.bSaved);
    EXPECT_FALSE(p.action("mnuUndo")->isEnabled());
}

// The title names the listing's file once it has one, and marks unsaved changes as the desktop does.
TEST(UndoRedoTest, TheTitleNamesTheListingAndMarksItsUnsavedChanges)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("groceries.MDB"));
    Program p;
    // Qt keeps the [*] mark in windowTitle as it is and shows an asterisk there only while the
    // window is modified. The title text therefore stays the same with unsaved changes, and
    // isWindowModified has to be checked on its own.
    EXPECT_EQ(p.window.windowTitle(), QStringLiteral("Sorvix[*]"));
    EXPECT_FALSE(p.window.isWindowModified());

    p.state.tvListing.item(1).setSelected(true);
    click(p, "cmdListing_0");
    EXPECT_TRUE(p.window.isWindowModified());
    p.desktop.chooseFile(path);
    p.action("mnuSaveAs")->trigger();
    EXPECT_EQ(p.window.windowTitle(), QStringLiteral("groceries.MDB[*] \u2014 Sorvix"));
    EXPECT_FALSE(p.window.isWindowModified());

    p.activate();
    // Taking back the category moves away from what was saved, and the redo below returns to it,
    // so the mark must come and go with the history.
    press(p, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(p.window.isWindowModified());
    press(p, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(p.window.isWindowModified());
    if (QLineEdit *editor = p.typeInPlace(p.state.tvListing.item(2), QStringLiteral("Fruit")))
        QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(p.state.tvListing.item(2).text(), QStringLiteral("Fruit"));
    EXPECT_FALSE(p.state.bSaved);
    EXPECT_TRUE(p.window.isWindowModified());

    // Leaves the renamed category unsaved and reads the same file again: the title must name it as
    // before, with the mark gone.
    p.desktop.answerMessage(MessageAnswer::No);
    p.desktop.chooseFile(path);
    p.action("mnuOpenList")->trigger();
    EXPECT_EQ(p.window.windowTitle(), QStringLiteral("groceries.MDB[*] \u2014 Sorvix"));
    EXPECT_FALSE(p.window.isWindowModified());
}

// Naming a new node in place is part of adding it: one undo takes back both, and the caption says which node.
// A later rename is a change of its own.
TEST(UndoRedoTest, ANewNodeAndTheNameTypedForItAreOneStep)
{
    Program p;
    NodeCollection &tree = p.state.tvListing;
    Node &dairy = Listing::newCategoryNode(tree, QStringLiteral("Dairy"));
    dairy.setSelected(true);
    const ListingSnapshot start = ListingSnapshot::of(p.state);
    auto addAndName = [&](const QString &text) {
        press(p, Qt::Key_I, Qt::AltModifier);
        QLineEdit *editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())) != nullptr; }, 2000));
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over once its own key press is done.
        QApplication::processEvents();
    };
    addAndName(QStringLiteral("Eier"));
    ASSERT_EQ(tree.count(), 3);
    EXPECT_EQ(tree.item(3).text(), QStringLiteral("Eier"));
    EXPECT_EQ(p.action("mnuUndo")->text(), QStringLiteral("&Undo Add Item 'Eier'"));

    p.action("mnuUndo")->trigger();
    EXPECT_EQ(ListingSnapshot::of(p.state), start);
    EXPECT_FALSE(p.action("mnuUndo")->isEnabled());
    EXPECT_EQ(p.action("mnuRedo")->text(), QStringLiteral("&Redo Add Item 'Eier'"));
    p.action("mnuRedo")->trigger();
    ASSERT_EQ(tree.count(), 3);
    EXPECT_EQ(tree.item(3).text(), QStringLiteral("Eier"));
    EXPECT_FALSE(p.state.bSaved);

    // A name with an ampersand shows as typed, not as an access key.
    dairy.setSelected(true);
    addAndName(QStringLiteral("Salz & Pfeffer"));
    EXPECT_EQ(p.action("mnuUndo")->text(), QStringLiteral("&Undo Add Item 'Salz && Pfeffer'"));

    tree.item(4).setSelected(true);
    p.tree()->setFocus();
    QTest::keyClick(p.tree(), Qt::Key_F2);
    auto *renaming = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(renaming, nullptr);
    renaming->selectAll();
    QTest::keyClicks(renaming, QStringLiteral("Salz"));
    QTest::keyClick(renaming, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(p.action("mnuUndo")->text(), QStringLiteral("&Undo Edit Text"));
    p.action("mnuUndo")->trigger();
    EXPECT_EQ(tree.item(4).text(), QStringLiteral("Salz & Pfeffer"));
}

// Ctrl+Z or Ctrl+Y held down repeats faster than the tree is drawn: the first press is taken at once, the repeats
// of a frame together at its end, each step in turn, and a command given meanwhile comes after them.
TEST(UndoRedoTest, HeldUndoAndRedoKeysAreTakenAFrameAtATime)
{
    Program p;
    NodeCollection &tree = p.state.tvListing;
    tree.item(1).setSelected(true);
    for (int i = 0; i < 12; ++i)
        click(p, "cmdListing_0");
    const int full = tree.count();
    p.activate();
    auto hold = [&](Qt::Key key, int repeats) {
        QWidget *focus = QApplication::focusWidget();
        for (int i = 0; i < repeats; ++i)
            QTest::simulateEvent(focus, true, key, Qt::ControlModifier, {}, i > 0);
        QTest::simulateEvent(focus, false, key, Qt::ControlModifier, {}, false);
    };

    hold(Qt::Key_Z, 10);
    EXPECT_EQ(tree.count(), full - 1);
    QTRY_COMPARE(tree.count(), full - 10);
    hold(Qt::Key_Y, 4);
    QTRY_COMPARE(tree.count(), full - 6);

    hold(Qt::Key_Z, 3);
    click(p, "cmdListing_0");
    EXPECT_EQ(tree.count(), full - 8);
    EXPECT_FALSE(p.action("mnuRedo")->isEnabled());
    QTest::qWait(50);
    EXPECT_EQ(tree.count(), full - 8);
}
