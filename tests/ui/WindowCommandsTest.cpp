/*
 * Drives the main window as a person would, by menu, key and mouse, and reads the outcome from the
 * listing state, the clipboard, saved files or the prompts recorded by a scripted desktop. Answers
 * to dialogs are scripted before the command is triggered, in the order the program will ask for
 * them, because the command runs straight through its dialogs. The table test pairs each command
 * with its ways of being reached and gives every pair a new Program, while the later tests follow
 * longer sequences through one window. Buttons pressed by access key act a moment later, so those
 * steps wait for the effect.
 */
#include "listing/ListingTree.h"
#include "store/ListingTreeRows.h"
#include "store/RecentListings.h"
#include "support/ProgramWindow.h"
#include "ui/ListingTreeView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Kind = ScriptedDesktop::PromptKind;

namespace {
// One way a person reaches a command.
struct Way
{
    // Goes into the failure trace next to the command's name, and has no part in the triggering.
    QString label;
    std::function<void(Program &)> trigger;
};

// The lambda keeps the pointer and not the characters, so the name has to outlive the Way; the
// string literals passed here do. The same holds for click and deleteIn.
Way menu(const char *name)
{
    return {QStringLiteral("menu %1").arg(QString::fromLatin1(name)),
            [name](Program &p) { p.action(name)->trigger(); }};
}

// The key goes to the window itself and not to a chosen child, so it has to be found as a shortcut
// or access key. The label is free text: it must be kept in step with key and modifiers by hand.
Way shortcut(const char *label, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return {QString::fromLatin1(label), [key, modifiers](Program &p) { QTest::keyClick(&p.window, key, modifiers); }};
}

// Sends a real press and release to the middle of the button, found by its object name. A disabled
// button ignores them, so a command that is wrongly disabled shows up as an effect that never
// comes.
Way click(const char *button)
{
    return {QStringLiteral("click %1").arg(QString::fromLatin1(button)), [button](Program &p) {
                QPushButton *b = p.child<QPushButton>(button);
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            }};
}

// Delete is used for both the tree and the selected list, so the key is sent to the named view,
// which is given the focus first, instead of to the window.
Way deleteIn(const char *view)
{
    return {QStringLiteral("Delete in %1").arg(QString::fromLatin1(view)), [view](Program &p) {
                QWidget *w = p.child<QWidget>(view);
                w->setFocus();
                QTest::keyClick(w, Qt::Key_Delete);
            }};
}

// One row of the table. For each of its ways, arrange runs on a new program, then the way is
// triggered, then done is polled until it is true or the time is up.
struct CommandCase
{
    const char *command;
    // The ways are alternatives, not steps: each is tried alone and must reach the same effect.
    std::vector<Way> ways;
    // Sets the program up and scripts the person's answers.
    std::function<void(Program &)> arrange;
    // True once the command has had its effect.
    std::function<bool(Program &)> done;
};
} // namespace

// Every menu command, button and key, triggered as a person would, each known by its own effect: two commands
// wired the wrong way round, or one not wired, fail here.
TEST(WindowCommandsTest, EveryMenuCommandButtonAndKeyRunsItsOwnCommand)
{
    QTemporaryDir folder;
    const QString helpFile = folder.filePath(QStringLiteral("sx.hlp"));
    {
        // The block closes the file at its end, which flushes the text to disk before the OnLine
        // Help case hands the path to a program.
        QFile help(helpFile);
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
        help.write("<html><title>Help</title></html>");
    }
    // Two categories in no order, the one with its texts sorted last.
    auto twoCategories = [](Program &p) {
        // Zucchini goes in before Veg, so the order starts out wrong for the alphabet. Move Up,
        // Move Down and Sort Items can then each be recognised by Veg having become the first
        // child.
        Node &first = p.category(QStringLiteral("Zucchini"));
        Node &second = p.category(QStringLiteral("Veg"));
        // Copy has one menu command and one shortcut for both lists. The tree cases set the focus
        // here, the selected list's case sets it on the list.
        p.tree()->setFocus();
        // The first node's address is used after the second was added, so this relies on nodes
        // staying where they are as the collection grows.
        return std::pair{&first, &second};
    };
    // The order matters: Copy expects a before b, and Remove Selected marks the first and expects
    // b to be left.
    auto addTwoEntries = [](Program &p) {
        p.state.lstSelected.addItem(QStringLiteral("a"), 9999, 1);
        p.state.lstSelected.addItem(QStringLiteral("b"), 9999, 1);
    };

    // The lambdas that capture by reference use locals of this test, which is fine as long as the
    // table is run in here and not kept.
    const CommandCase cases[] = {
        {"New Listing",
         {menu("mnuNewList"), shortcut("Ctrl+N", Qt::Key_N, Qt::ControlModifier)},
         [](Program &p) {
             // Both lists get something, so a command that emptied only one of them would not
             // count as done: the tree has to fall from two nodes to one and the selected list
             // from one entry to none.
             p.category(QStringLiteral("Fruit"));
             p.state.lstSelected.addItem(QStringLiteral("x"), 2);
         },
         [](Program &p) { return p.state.tvListing.count() == 1 && p.state.lstSelected.count() == 0; }},
        {"Open Listing",
         {menu("mnuOpenList"), shortcut("Ctrl+O", Qt::Key_O, Qt::ControlModifier)},
         [](Program &p) { p.desktop.cancelFile(); },
         [](Program &p) { return p.lastPromptIs(Kind::OpenFile, QStringLiteral("Sorvix:  Open Listing")); }},
        {"Save",
         {menu("mnuSave"), shortcut("Ctrl+S", Qt::Key_S, Qt::ControlModifier)},
         [](Program &p) {
             // Save and Save As both end in a save dialog here, so the dialog's exact title is
             // what tells the two commands apart. Cancelling it keeps the case from writing a
             // file.
             p.edited();
             p.desktop.cancelFile();
         },
         [](Program &p) { return p.lastPromptIs(Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing")); }},
        {"Save As",
         {menu("mnuSaveAs"), shortcut("Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier)},
         [](Program &p) {
             p.edited();
             p.desktop.cancelFile();
         },
         [](Program &p) { return p.lastPromptIs(Kind::SaveFile, QStringLiteral("Sorvix:  Save Listing As...")); }},
        {"Remove Listing",
         {menu("mnuRemoveList")},
         [](Program &p) {
             // The path names no real file. The answer No ends the command at its question, and
             // the question has to quote this path.
             p.state.dbName = QStringLiteral("/nowhere/list.MDB");
             p.desktop.answerMessage(MessageAnswer::No);
         },
         [](Program &p) {
             return p.lastPromptIs(Kind::Message, QStringLiteral("Are you sure you want to remove the "
                                                                 "'/nowhere/list.MDB' list?  It goes to the Trash, "
                                                                 "from where it can be restored."));
         }},
        {"Export Selected List",
         {menu("mnuExportSelected")},
         [](Program &p) { p.desktop.cancelFile(); },
         [](Program &p) { return p.lastPromptIs(Kind::SaveFile, QStringLiteral("Sorvix:  Export Selected List")); }},
        {"Send to Phone",
         {menu("mnuSendToPhone")},
         [&](Program &p) { addTwoEntries(p); },
         [](Program &p) { return p.desktop.phoneCodesShown().size() == 1; }},
        {"Copy in the Selected List",
         {menu("mnuCopy"), shortcut("Ctrl+C", Qt::Key_C, Qt::ControlModifier)},
         [&](Program &p) {
             addTwoEntries(p);
             p.list()->setFocus();
             // The clipboard belongs to the application and not to one Program, so text copied by
             // the first way would still be there when the second is tried.
             QApplication::clipboard()->clear();
         },
         [](Program &) { return QApplication::clipboard()->text() == QStringLiteral("Misc. Items\na\nb\n"); }},
        {"Print Setup",
         {menu("mnuPrintSetup")},
         [](Program &p) { p.desktop.answerPrinterSetup(); },
         [](Program &p) { return p.lastPromptIs(Kind::PrinterSetup, {}); }},
        {"Print",
         {menu("mnuPrint"), shortcut("Ctrl+P", Qt::Key_P, Qt::ControlModifier)},
         [](Program &p) {
             // The subtitle is asked for before the printer, so its answer is scripted first.
             // Print Preview asks for the subtitle alone, and is counted separately from printed
             // documents.
             p.edited();
             p.desktop.answerInput({});
             p.desktop.answerPrint();
         },
         [](Program &p) { return p.desktop.documentsEnded() == 1; }},
        {"Print Preview",
         {menu("mnuPrintPreview")},
         [](Program &p) {
             p.edited();
             p.desktop.answerInput({});
         },
         [](Program &p) { return p.desktop.documentsPreviewed() == 1; }},
        {"Exit",
         {menu("mnuExit"), shortcut("Ctrl+Q", Qt::Key_Q, Qt::ControlModifier)},
         [](Program &) {},
         [](Program &p) { return p.closedCount == 1 && !p.window.isVisible(); }},
        {"OnLine Help",
         {menu("mnuOnlineHelp"), shortcut("F1", Qt::Key_F1, Qt::NoModifier)},
         [&](Program &p) { p.state.helpFile = helpFile; },
         [](Program &p) { return p.desktop.helpFilesShown().size() == 1; }},
        {"About",
         {menu("mnuHelpAbout")},
         [](Program &p) { p.desktop.answerMessage(); },
         [](Program &p) {
             // The effect is polled and may be asked for before the box has appeared, and back()
             // on an empty list is undefined, hence the check for empty first.
             return !p.desktop.prompts().empty() &&
                    p.desktop.prompts().back().title == QStringLiteral("About Sorvix...");
         }},
        {"Add Category",
         {click("cmdListing_0"), shortcut("Alt+C", Qt::Key_C, Qt::AltModifier)},
         [](Program &p) { p.state.tvListing.item(1).setSelected(true); },
         [](Program &p) {
             // Add Category and Add Item both take the tree from one node to two; only the image
             // tells which was added. The count comes first so that item 2 is not asked for before
             // it exists.
             return p.state.tvListing.count() == 2 && p.state.tvListing.item(2).image() == Listing::imageClosed;
         }},
        {"Add Item",
         {click("cmdListing_1"), shortcut("Alt+I", Qt::Key_I, Qt::AltModifier)},
         [](Program &p) { p.state.tvListing.item(1).setSelected(true); },
         [](Program &p) {
             return p.state.tvListing.count() == 2 && p.state.tvListing.item(2).image() == Listing::imageLeaf;
         }},
        {"Remove Selection",
         {click("cmdListing_2"), shortcut("Alt+S", Qt::Key_S, Qt::AltModifier), deleteIn("tvListing")},
         [](Program &p) { p.category(QStringLiteral("Fruit")).setSelected(true); },
         [](Program &p) { return p.state.tvListing.count() == 1; }},
        {"Remove All Items",
         {click("cmdSelected_0"), shortcut("Alt+A", Qt::Key_A, Qt::AltModifier)},
         [&](Program &p) {
             // The command asks before it empties the list, and Yes lets it go on.
             addTwoEntries(p);
             p.desktop.answerMessage(MessageAnswer::Yes);
         },
         [](Program &p) { return p.state.lstSelected.count() == 0; }},
        {"Remove Selected",
         {click("cmdSelected_1"), shortcut("Alt+R", Qt::Key_R, Qt::AltModifier), deleteIn("lstSelected")},
         [&](Program &p) {
             addTwoEntries(p);
             // Entries of the selected list count from 0, whereas the tree's items count from 1.
             // Marking 0 marks a, and b then moves up to become entry 0.
             p.state.lstSelected.setSelected(0, true);
         },
         [](Program &p) {
             return p.state.lstSelected.count() == 1 && p.state.lstSelected.entry(0).text == QStringLiteral("b");
         }},
        {"Add Misc",
         {click("cmdSelected_2"), shortcut("Alt+M", Qt::Key_M, Qt::AltModifier)},
         [](Program &p) { p.desktop.answerInput(QStringLiteral("milk")); },
         [](Program &p) {
             return p.state.lstSelected.count() == 1 && p.state.lstSelected.entry(0).text == QStringLiteral("milk");
         }},
        {"Move Up",
         {menu("mnuMoveUp"), shortcut("Alt+Up", Qt::Key_Up, Qt::AltModifier)},
         [&](Program &p) { twoCategories(p).second->setSelected(true); },
         [](Program &p) { return p.state.tvListing.roots().front()->children().front()->text() == "Veg"; }},
        {"Move Down",
         {menu("mnuMoveDown"), shortcut("Alt+Down", Qt::Key_Down, Qt::AltModifier)},
         [&](Program &p) { twoCategories(p).first->setSelected(true); },
         [](Program &p) { return p.state.tvListing.roots().front()->children().front()->text() == "Veg"; }},
        {"Sort Items",
         {menu("mnuSortItems")},
         [&](Program &p) {
             // Here node 1, the parent of the two categories, is selected, while the Move cases
             // select one of the categories: Move Up the second, Move Down the first. All three
             // turn Zucchini, Veg into Veg, Zucchini.
             twoCategories(p);
             p.state.tvListing.item(1).setSelected(true);
         },
         [](Program &p) { return p.state.tvListing.roots().front()->children().front()->text() == "Veg"; }},
        {"Cut",
         {menu("mnuCut"), shortcut("Ctrl+X", Qt::Key_X, Qt::ControlModifier)},
         [&](Program &p) { twoCategories(p).first->setSelected(true); },
         [](Program &p) {
             // Three nodes become two, and the clipboard shows that the selected one was taken.
             // Copy in the tree has to leave all three in place.
             return p.state.tvListing.count() == 2 && QGuiApplication::clipboard()->text() == "Zucchini";
         }},
        {"Copy in the tree",
         {menu("mnuCopy"), shortcut("Ctrl+C", Qt::Key_C, Qt::ControlModifier)},
         [&](Program &p) { twoCategories(p).second->setSelected(true); },
         [](Program &p) { return p.state.tvListing.count() == 3 && QGuiApplication::clipboard()->text() == "Veg"; }},
        {"Paste",
         {menu("mnuPaste"), shortcut("Ctrl+V", Qt::Key_V, Qt::ControlModifier)},
         [&](Program &p) {
             // With the top node and two categories there are three nodes, so the pasted one is
             // expected as number 4.
             twoCategories(p).second->setSelected(true);
             QGuiApplication::clipboard()->setText(QStringLiteral("Leek"));
         },
         [](Program &p) { return p.state.tvListing.count() == 4 && p.state.tvListing.item(4).text() == "Leek"; }},
    };
    // Every way of every command is run even after one has failed, since the check below is an
    // EXPECT; the trace names the pair at fault.
    for (const CommandCase &c : cases) {
        for (const Way &way : c.ways) {
            SCOPED_TRACE(std::string(c.command) + " by " + way.label.toStdString());
            // A new program for each way keeps nodes, scripted answers and recorded prompts of one
            // run out of the next.
            auto program = std::make_unique<Program>();
            c.arrange(*program);
            way.trigger(*program);
            // A button's access key clicks it a moment later, as the desktop animates the press.
            EXPECT_TRUE(QTest::qWaitFor([&] { return c.done(*program); }, 2000));
        }
    }
}

// An answer of Yes that did not end in a save keeps the program, and the listing, on the screen.
TEST(WindowCommandsTest, EveryWayOfClosingStaysOpenWhenTheSaveAfterYesDidNotHappen)
{
    // The third way has no helper: closing the window directly does not go through the Exit
    // command, yet must ask the same question.
    const Way ways[] = {menu("mnuExit"),
                        shortcut("Ctrl+Q", Qt::Key_Q, Qt::ControlModifier),
                        {QStringLiteral("closing the window"), [](Program &p) { p.window.close(); }}};
    for (const Way &way : ways) {
        SCOPED_TRACE(way.label.toStdString());
        Program p;
        p.category(QStringLiteral("Fruit"));
        p.edited();
        // Yes answers the question whether to save, and the cancelled file dialog that follows it
        // means that nothing was saved.
        p.desktop.answerMessage(MessageAnswer::Yes);
        p.desktop.cancelFile();
        way.trigger(p);
        // Two prompts are the question and the save dialog. Fewer would mean that the close
        // stopped, or went through, without trying to save.
        EXPECT_EQ(p.desktop.prompts().size(), 2u);
        EXPECT_TRUE(p.window.isVisible());
        EXPECT_EQ(p.closedCount, 0);
        // The top node and Fruit are both still there, so the refused close has not cleared the
        // listing either.
        EXPECT_EQ(p.state.tvListing.count(), 2);

        // No still ends the program without saving.
        p.desktop.answerMessage(MessageAnswer::No);
        // The same window is closed a second time, which also shows that the first, refused
        // attempt left it able to close.
        way.trigger(p);
        EXPECT_EQ(p.closedCount, 1);
        EXPECT_FALSE(p.window.isVisible());
    }
}

// The text in an open in-place editor is part of the listing for whatever the person does next.
TEST(WindowCommandsTest, AnOpenEditIsCommittedBeforeExitSaveAndPrint)
{
    {
        SCOPED_TRACE("Ctrl+Q");
        Program p;
        // Leaves the editor open with its new text, with no Return pressed. The tree only has the
        // text if the command commits it first.
        p.typeInPlace(p.state.tvListing.item(1), QStringLiteral("Groceries"));
        p.desktop.answerMessage(MessageAnswer::No);
        QTest::keyClick(&p.window, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(p.state.tvListing.item(1).text(), QStringLiteral("Groceries"));
        // Nothing but the typed text has changed the listing here, so being asked at all shows
        // that the edit was committed before the program looked for unsaved changes.
        ASSERT_EQ(p.desktop.prompts().size(), 1u);
        EXPECT_EQ(p.desktop.prompts().front().text,
                  QStringLiteral("The Category Listing has not been saved.\r\nDo you want to save it now?"));
        EXPECT_EQ(p.closedCount, 1);
    }
    {
        SCOPED_TRACE("File > Save");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("list.MDB"));
        Program p;
        p.edited();
        p.typeInPlace(p.state.tvListing.item(1), QStringLiteral("Groceries"));
        p.desktop.chooseFile(path);
        p.action("mnuSave")->trigger();
        // Reads the file back instead of looking at the tree: a commit that came after the writing
        // would leave the tree right and the file with the old title.
        const auto contents = p.desktop.listingFiles().read(path);
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->title, QStringLiteral("Groceries"));
        EXPECT_TRUE(p.state.bSaved);
    }
    {
        SCOPED_TRACE("Print");
        Program p;
        p.edited();
        p.typeInPlace(p.state.tvListing.item(1), QStringLiteral("Groceries"));
        p.desktop.answerInput({});
        // The print dialog is refused, as only the subtitle question before it matters here: it
        // quotes the list's name, so the edit must be in by then.
        p.desktop.answerPrint(false);
        QTest::keyClick(&p.window, Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(p.desktop.prompts().size(), 2u);
        EXPECT_EQ(p.desktop.prompts().front().text,
                  QStringLiteral("Enter a SUBTITLE for the 'Groceries' list or select 'CANCEL' to print without one:"));
        // Committing the edit for a print must not pass for a save.
        EXPECT_FALSE(p.state.bSaved);
    }
}

// The view keeps a selection of its own; after a removal it must not hand the next press a neighbour.
TEST(WindowCommandsTest, RemoveSelectionLeavesNothingSelectedInTheView)
{
    // The tree will hold five nodes: the top one, Fruit with Apple, and Bread with Rye. Removing
    // Fruit takes Apple along, which leaves the three expected below.
    Program p;
    Node &fruit = p.category(QStringLiteral("Fruit"));
    Listing::newItemNode(p.state.tvListing, fruit, QStringLiteral("Apple"));
    Node &bread = p.category(QStringLiteral("Bread"));
    Listing::newItemNode(p.state.tvListing, bread, QStringLiteral("Rye"));
    bread.ensureVisible();
    // Fruit comes last so that its row is the one certain to be in view for the click. The events
    // are then processed before its position is read.
    fruit.ensureVisible();
    QApplication::processEvents();
    ListingTreeView *view = p.tree();
    const QPoint at = view->visualRect(view->treeModel().indexOf(&fruit)).center();
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // view, whose frame would shift it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(p.state.tvListing.selectedItem(), &fruit);

    QPushButton *remove = p.child<QPushButton>("cmdListing_2");
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    ASSERT_EQ(p.state.tvListing.count(), 3);
    // The listing and the view each hold a selection, and both are checked. A row left selected in
    // the view alone could be handed back to the listing later.
    EXPECT_EQ(p.state.tvListing.selectedItem(), nullptr);
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());

    // With nothing selected, the second press has to end in a message and leave the count at
    // three. Had Bread inherited the selection, it would be gone now.
    p.desktop.answerMessage();
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    EXPECT_EQ(p.state.tvListing.count(), 3);
    EXPECT_EQ(p.desktop.prompts().back().text,
              QStringLiteral("Please select the item you want to delete from the list; then press 'Delete'."));
}

// A new node is selected with its placeholder ready to be typed over: a list is entered from the keyboard as
// Add Item, text, Return, again and again; Escape keeps the placeholder, and Ctrl+Z takes the new node back.
TEST(WindowCommandsTest, NewNodesAreReadyToTypeOneAfterAnother)
{
    Program p;
    p.state.tvListing.item(1).setSelected(true);
    // Presses Alt with the access key, waits for the in-place editor to take the focus, and types
    // the name. An empty text stands for leaving the placeholder by Escape.
    auto addAndName = [&](Qt::Key accessKey, const QString &text) {
        QTest::keyClick(&p.window, accessKey, Qt::AltModifier);
        QLineEdit *editor = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())) != nullptr; }, 2000));
        // EXPECT_TRUE only records the failure, so this return keeps a null editor from being used
        // below.
        if (!editor)
            return;
        // The whole placeholder must be selected, otherwise the typed text would be added to it
        // instead of replacing it.
        EXPECT_EQ(editor->selectedText(), Listing::placeholderText);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, text.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        QApplication::processEvents();
    };
    addAndName(Qt::Key_C, QStringLiteral("Fruit"));
    addAndName(Qt::Key_I, QStringLiteral("Apple"));
    addAndName(Qt::Key_I, QStringLiteral("Pear"));
    // Nothing is typed, so Escape ends the edit and the node stays, under its placeholder.
    addAndName(Qt::Key_I, {});

    // A reference to the live collection, so the counts further down see the nodes added and taken
    // back later.
    const NodeCollection &tree = p.state.tvListing;
    ASSERT_EQ(tree.count(), 5);
    EXPECT_EQ(tree.item(2).text(), QStringLiteral("Fruit"));
    // Each new item was selected when the next was added, yet all three belong to Fruit: adding
    // beside an item gives a sibling, not a child.
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(tree.item(i).parent(), &tree.item(2));
    EXPECT_EQ(tree.item(3).text(), QStringLiteral("Apple"));
    EXPECT_EQ(tree.item(4).text(), QStringLiteral("Pear"));
    EXPECT_EQ(tree.item(5).text(), Listing::placeholderText);

    // Undo in an editor with nothing typed takes back the node it is naming.
    QTest::keyClick(&p.window, Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }, 2000));
    // The sixth node is in the tree while its editor is still open, so Ctrl+Z has a node to take
    // back.
    ASSERT_EQ(tree.count(), 6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tree.count(), 5);
    // The undo now on offer is again an Add Item, the one for node 5, which was left under its
    // placeholder.
    EXPECT_EQ(p.action("mnuUndo")->text(), QStringLiteral("&Undo Add Item"));
}

// The two files are opened through the dialog, alpha first, and the menu is then read three times:
// after both were opened, after alpha was opened again from the menu, and after clearing.
TEST(WindowCommandsTest, OpenRecentListsTheListingsNewestFirstOpensOneAndClearRecentEmptiesIt)
{
    Program p;
    // The recent listings are kept outside the Program object, so entries left by earlier openings
    // would otherwise show up in the menu.
    RecentListings::clear();
    QTemporaryDir folder;
    auto listing = [&](const char *name, const QString &title) {
        NodeCollection written;
        Listing::addTopLevelNode(written).setText(title);
        const QString path = folder.filePath(QString::fromLatin1(name));
        p.desktop.listingFiles().write(path, ListingTreeRows::rowsOf(written));
        return path;
    };
    const QString alpha = listing("alpha & co.MDB", QStringLiteral("Alpha"));
    const QString beta = listing("beta.MDB", QStringLiteral("Beta"));
    for (const QString &path : {alpha, beta}) {
        p.desktop.chooseFile(path);
        p.action("mnuOpenList")->trigger();
    }

    auto *recent = p.child<QMenu>("mnuOpenRecent");
    // Opens the menu before reading it, as a person would, so that the captions are those shown at
    // that moment. Separators are left out.
    auto shown = [&] {
        recent->popup(p.window.geometry().center());
        QStringList captions;
        for (QAction *entry : recent->actions()) {
            if (!entry->isSeparator())
                captions << entry->text();
        }
        return captions;
    };
    QString alphaCaption = alpha;
    // A single ampersand in a menu caption marks an access key, so one in a file name has to be
    // doubled: alpha & co.MDB is captioned alpha && co.MDB.
    alphaCaption.replace(QStringLiteral("&"), QStringLiteral("&&"));
    EXPECT_EQ(shown(), (QStringList{"&1 " + beta, "&2 " + alphaCaption, "&Clear Recent"}));
    // The action names count from 0 and the captions from 1, so this is the entry captioned 2,
    // alpha. Opening it moves it to the top instead of listing it twice.
    p.action("mnuRecent_1")->trigger();
    recent->hide();
    EXPECT_EQ(p.state.dbName, alpha);
    EXPECT_EQ(p.state.tvListing.item(1).text(), QStringLiteral("Alpha"));
    EXPECT_EQ(shown(), (QStringList{"&1 " + alphaCaption, "&2 " + beta, "&Clear Recent"}));

    p.action("mnuClearRecent")->trigger();
    EXPECT_EQ(shown(), QStringList{"&Clear Recent"});
    EXPECT_FALSE(p.action("mnuClearRecent")->isEnabled());
    recent->hide();
    // Only the two Open dialogs asked anything.
    EXPECT_EQ(p.desktop.prompts().size(), 2u);
}

// Ctrl+S on a listing that has its file saves it there: no dialog, the change in the file, the mark gone.
TEST(WindowCommandsTest, SaveOfAListingWithItsFileWritesItAtOnceAndTheMarkGoes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Groceries.MDB"));
    Program p;
    {
        NodeCollection written;
        Listing::addTopLevelNode(written).setText(QStringLiteral("Groceries"));
        // Written with a top node and no category, so a category found in the file at the end can
        // only come from the save.
        p.desktop.listingFiles().write(path, ListingTreeRows::rowsOf(written));
    }
    p.desktop.chooseFile(path);
    p.action("mnuOpenList")->trigger();
    ASSERT_EQ(p.state.dbName, path);
    p.state.tvListing.item(1).setSelected(true);
    QTest::keyClick(&p.window, Qt::Key_C, Qt::AltModifier);
    // The access key's click comes a moment later, and saving before it would find nothing
    // changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state.tvListing.count() == 2; }, 2000));
    EXPECT_TRUE(p.window.isWindowModified());

    // Opening the file has already asked for one, so the check is that the number of prompts does
    // not grow, not that it is zero.
    const std::size_t asked = p.desktop.prompts().size();
    QTest::keyClick(&p.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(p.desktop.prompts().size(), asked);
    EXPECT_FALSE(p.window.isWindowModified());
    EXPECT_TRUE(p.state.bSaved);
    EXPECT_EQ(p.desktop.listingFiles().read(path)->categories.size(), 1u);
}
