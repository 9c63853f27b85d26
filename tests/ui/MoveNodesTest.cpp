/*
 * Drives the program's window through keys, menu actions, the clipboard and hand-made drag events,
 * and checks what moving, pasting, copying and sorting do to the tree of nodes. Most tests start a
 * fresh Program, let arrangeListing() fill it, select a node and act on it. They then compare the
 * tree written as one line of text, or a ListingSnapshot taken before and after. The clipboard
 * belongs to the whole application and outlives a Program, so a test that pastes first puts there
 * what it needs. Prompts are answered by the scripted desktop, whose answer must be set before the
 * action that asks.
 */
#include "files/ListingFiles.h"
#include "listing/NodeTransfer.h"
#include "model/TextLimit.h"
#include "store/ListingTreeRows.h"
#include "support/ListingSnapshot.h"
#include "support/ProgramWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using Kind = ScriptedDesktop::PromptKind;

namespace {
// Dairy (2) with Milk, Eggs and Butter; Fruit (6) with Apple and Pear; all shown. Eggs is on the Selected List.
void arrangeListing(Program &p)
{
    NodeCollection &tree = p.state.tvListing;
    // Nodes are numbered from 1 as they are made: the top-level node is 1, Dairy 2, Milk 3, Eggs
    // 4, Butter 5, Fruit 6, Apple 7 and Pear 8.
    Node &dairy = Listing::newCategoryNode(tree, QStringLiteral("Dairy"));
    for (const char *item : {"Milk", "Eggs", "Butter"})
        Listing::newItemNode(tree, dairy, QString::fromLatin1(item));
    Node &fruit = Listing::newCategoryNode(tree, QStringLiteral("Fruit"));
    for (const char *item : {"Apple", "Pear"})
        Listing::newItemNode(tree, fruit, QString::fromLatin1(item));
    // A drag aims at a row on the screen, so the items need rows of their own, and they have them
    // only while their categories are expanded.
    for (Node *category : {&tree.item(1), &dairy, &fruit})
        tree.putExpanded(*category, true);
    // The entry carries its category's number as item data. That number must change whenever the
    // category is renumbered.
    p.state.lstSelected.addItem(QStringLiteral("Eggs"), dairy.index());
    // Clears the steps left by the setup, so that canUndo() later tells whether the test itself
    // changed anything.
    p.state.history.startAfresh();
}

// Finds a node by its text in number order, so of two nodes with the same text the one with the
// lower number is returned. Look a node up again after a change instead of keeping its number,
// since moves renumber. An unknown text fails the test but still returns the top-level node,
// because a reference has to refer to something.
Node &node(Program &p, const char *text)
{
    for (int i = 1; i <= p.state.tvListing.count(); ++i) {
        if (p.state.tvListing.item(i).text() == QString::fromLatin1(text))
            return p.state.tvListing.item(i);
    }
    ADD_FAILURE() << "no node " << text;
    return p.state.tvListing.item(1);
}

// The tree as it shows, each category with its children in brackets.
QString shape(const Node &top)
{
    QString text = top.text();
    // A category gets brackets even when empty, so an empty Fruit reads "Fruit[]" and cannot be
    // taken for an item named Fruit. An item that wrongly got children would show them too.
    if (!top.children().empty() || !Listing::isItem(top)) {
        QStringList children;
        for (const Node *child : top.children())
            children << shape(*child);
        text += QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

// Starts from node 1, so the tree must hold at least its top-level node.
QString shape(const NodeCollection &tree)
{
    return shape(tree.item(1));
}

// Numbers run in the order of siblings, every parent older than its children: what a file keeps.
void expectNumbersFollowTheTree(const NodeCollection &tree)
{
    // This asks less than a strict top-to-bottom count: Dairy 2, Fruit 3, Milk 4 would pass as
    // well, since parents come before children and siblings rise.
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &n = tree.item(i);
        EXPECT_EQ(n.index(), i);
        if (n.parent()) {
            EXPECT_LT(n.parent()->index(), i) << n.text().toStdString();
        }
        // The first child has no elder sibling to compare with. A row above 0 also means there is
        // a parent, so it can be used here without a check.
        if (n.row() > 0) {
            EXPECT_LT(n.parent()->children()[static_cast<std::size_t>(n.row() - 1)]->index(), i)
                << n.text().toStdString();
        }
    }
}

// Saves through the window and reads the file into a tree of its own, as Open would.
QString savedShape(Program &p, const QString &path)
{
    // The file name is set before Save As is triggered, because the command asks for it while it
    // runs. Saving also turns bSaved on, which the caller relies on later.
    p.desktop.chooseFile(path);
    p.action("mnuSaveAs")->trigger();
    EXPECT_TRUE(p.state.bSaved);
    std::optional<ListingRows> rows = ListingFiles().read(path);
    EXPECT_TRUE(rows.has_value());
    // Without rows there is nothing to rebuild. The empty text returned then also fails the
    // caller's comparison with the expected shape.
    if (!rows)
        return {};
    NodeCollection reopened;
    ListingTreeRows::rebuild(reopened, std::move(*rows));
    return shape(reopened);
}

// Selects the node directly, without a mouse click, and gives the tree the keyboard. The focus
// matters: Cut and Paste are disabled while the Selected List has it, and key presses are meant
// for the tree.
void select(Program &p, const char *text)
{
    Node &n = node(p, text);
    n.setSelected(true);
    p.tree()->setFocus();
}

// Takes the platform's own keys for a standard command, such as Ctrl+C for Copy, and sends the
// first combination of that sequence to the tree.
void press(Program &p, QKeySequence::StandardKey key)
{
    const QKeySequence sequence(key);
    QTest::keyClick(p.tree(), static_cast<Qt::Key>(sequence[0].key()), sequence[0].keyboardModifiers());
}

// The part of the target's row the pointer is over: its middle means into the node, its edges mean
// between it and a neighbour.
enum class Where
{
    Above,
    On,
    Below
};

// Plays the events of a drag by hand, in the order a view expects them: enter, move, then drop or
// leave. Nothing waits for a real mouse, so the change is made by the time this returns. They go
// to the viewport, where item views receive drag events. The result tells whether the move was
// accepted, not what the drop did.
bool dropAt(ListingTreeView *view, const QMimeData *data, QPoint at)
{
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // A drop is delivered only where the move before it was accepted. Otherwise the leave event
    // ends the drag, so the view does not keep a half-finished one.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(view->viewport(), &leave);
        return false;
    }
    QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    return true;
}

// A drag of one node onto another, as the view gets it from the desktop; true when the view took the drop.
bool drag(Program &p, const char *from, const char *onto, Where where)
{
    ListingTreeView *view = p.tree();
    TreeModel &model = view->treeModel();
    // mimeData() hands its object to the caller, so it is held here until the drop is over.
    const std::unique_ptr<QMimeData> data(model.mimeData({model.indexOf(&node(p, from))}));
    const QModelIndex target = model.indexOf(&node(p, onto));
    // The target must be scrolled into sight before its rectangle is measured, or the point could
    // lie outside the viewport.
    view->scrollTo(target);
    const QRect row = view->visualRect(target);
    // The edge points lie one pixel inside the row. For a row 20 pixels high starting at 40, Above
    // is 41, On is 49 and Below is 58.
    const QPoint at = where == Where::On      ? row.center()
                      : where == Where::Above ? QPoint(row.center().x(), row.top() + 1)
                                              : QPoint(row.center().x(), row.bottom() - 1);
    return dropAt(view, data.get(), at);
}
} // namespace

namespace {
// One gesture with the tree it must lead to. A null result also makes the test demand that no undo
// step was recorded.
struct MoveCase
{
    const char *move;
    std::function<void(Program &)> make;
    // The tree after it, or empty when nothing may change.
    const char *after;
    // The steps the person took, each one to undo.
    int steps = 1;
};
} // namespace

// Each way of moving a node, through the window's keys, menus and mouse: the tree shows it, the saved file
// keeps it, Undo gives back the listing with every number as it was, and Redo the moved one.
TEST(MoveNodesTest, EachMoveShowsIsSavedAndIsUndoneAndRedone)
{
    const char *start = "My List[Dairy[Milk,Eggs,Butter],Fruit[Apple,Pear]]";
    const MoveCase cases[] = {
        {"Alt+Down on an item",
         [](Program &p) {
             select(p, "Milk");
             QTest::keyClick(p.tree(), Qt::Key_Down, Qt::AltModifier);
         },
         "My List[Dairy[Eggs,Milk,Butter],Fruit[Apple,Pear]]"},
        {"Alt+Up on an item",
         [](Program &p) {
             select(p, "Butter");
             QTest::keyClick(p.tree(), Qt::Key_Up, Qt::AltModifier);
         },
         "My List[Dairy[Milk,Butter,Eggs],Fruit[Apple,Pear]]"},
        {"Move Down on a category",
         [](Program &p) {
             select(p, "Dairy");
             p.action("mnuMoveDown")->trigger();
         },
         "My List[Fruit[Apple,Pear],Dairy[Milk,Eggs,Butter]]"},
        {"Move Up on a category",
         [](Program &p) {
             select(p, "Fruit");
             p.action("mnuMoveUp")->trigger();
         },
         "My List[Fruit[Apple,Pear],Dairy[Milk,Eggs,Butter]]"},
        {"Alt+Up on a first sibling",
         [](Program &p) {
             select(p, "Milk");
             EXPECT_FALSE(p.action("mnuMoveUp")->isEnabled());
             QTest::keyClick(p.tree(), Qt::Key_Up, Qt::AltModifier);
         },
         nullptr},
        {"Alt+Down on a last sibling",
         [](Program &p) {
             select(p, "Pear");
             EXPECT_FALSE(p.action("mnuMoveDown")->isEnabled());
             QTest::keyClick(p.tree(), Qt::Key_Down, Qt::AltModifier);
         },
         nullptr},
        {"Move Up on the top-level node",
         [](Program &p) {
             select(p, "My List");
             EXPECT_FALSE(p.action("mnuMoveUp")->isEnabled());
             EXPECT_FALSE(p.action("mnuCut")->isEnabled());
             // Triggering a disabled action does nothing, so the tree must stay as it is even when
             // the command is called directly.
             p.action("mnuMoveUp")->trigger();
         },
         nullptr},
        {"Ctrl+X of an item, Ctrl+V on another category",
         [](Program &p) {
             select(p, "Eggs");
             press(p, QKeySequence::Cut);
             // Pasting on a category puts the item after its last child, here behind Pear. The cut
             // and the paste are separate changes, hence two steps to undo.
             select(p, "Fruit");
             press(p, QKeySequence::Paste);
         },
         "My List[Dairy[Milk,Butter],Fruit[Apple,Pear,Eggs]]", 2},
        {"Copy of an item, Paste after an item",
         [](Program &p) {
             select(p, "Apple");
             p.action("mnuCopy")->trigger();
             // With an item selected, the paste lands right after it in the same category, so
             // Apple goes between Milk and Eggs and not to the end.
             select(p, "Milk");
             p.action("mnuPaste")->trigger();
         },
         "My List[Dairy[Milk,Apple,Eggs,Butter],Fruit[Apple,Pear]]"},
        {"Ctrl+C of a category, Ctrl+V on an item of another",
         [](Program &p) {
             select(p, "Fruit");
             press(p, QKeySequence::Copy);
             // A category cannot go among items, so the copy becomes a sibling of Dairy. The
             // expected text reads the same whether it stands before or after the original Fruit.
             select(p, "Milk");
             press(p, QKeySequence::Paste);
         },
         "My List[Dairy[Milk,Eggs,Butter],Fruit[Apple,Pear],Fruit[Apple,Pear]]"},
        {"Cut of a category, Paste on the top-level node",
         [](Program &p) {
             select(p, "Dairy");
             p.action("mnuCut")->trigger();
             // Pasting on the top-level node makes Dairy its last category, with all its items
             // still inside.
             select(p, "My List");
             p.action("mnuPaste")->trigger();
         },
         "My List[Fruit[Apple,Pear],Dairy[Milk,Eggs,Butter]]", 2},
        {"a drag of an item onto a category", [](Program &p) { EXPECT_TRUE(drag(p, "Pear", "Dairy", Where::On)); },
         "My List[Dairy[Milk,Eggs,Butter,Pear],Fruit[Apple]]"},
        {"a drag of an item above the first of its category",
         [](Program &p) { EXPECT_TRUE(drag(p, "Butter", "Milk", Where::Above)); },
         "My List[Dairy[Butter,Milk,Eggs],Fruit[Apple,Pear]]"},
        {"a drag of an item below one of another category",
         [](Program &p) { EXPECT_TRUE(drag(p, "Milk", "Apple", Where::Below)); },
         "My List[Dairy[Eggs,Butter],Fruit[Apple,Milk,Pear]]"},
        {"a drag of a category above another", [](Program &p) { EXPECT_TRUE(drag(p, "Fruit", "Dairy", Where::Above)); },
         "My List[Fruit[Apple,Pear],Dairy[Milk,Eggs,Butter]]"},
        {"a refused drop of a category into another",
         [](Program &p) { EXPECT_FALSE(drag(p, "Fruit", "Dairy", Where::On)); }, nullptr},
        {"a refused drop of a category among items",
         [](Program &p) { EXPECT_FALSE(drag(p, "Dairy", "Apple", Where::Below)); }, nullptr},
        {"a refused drop of a category into itself",
         [](Program &p) { EXPECT_FALSE(drag(p, "Dairy", "Eggs", Where::Below)); }, nullptr},
        {"a refused drop above the top-level node",
         [](Program &p) { EXPECT_FALSE(drag(p, "Milk", "My List", Where::Above)); }, nullptr},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.move);
        QTemporaryDir folder;
        Program p;
        arrangeListing(p);
        // Taken after the listing is arranged and before the gesture, as the state that undoing
        // all steps must give back.
        const ListingSnapshot before = ListingSnapshot::of(p.state);
        c.make(p);
        const QString expected = QString::fromLatin1(c.after ? c.after : start);
        EXPECT_EQ(shape(p.state.tvListing), expected);
        expectNumbersFollowTheTree(p.state.tvListing);
        // A refused gesture may still have changed the selection, so the nodes alone are compared,
        // and the history must hold no step.
        if (!c.after) {
            EXPECT_EQ(ListingSnapshot::of(p.state).nodes, before.nodes);
            EXPECT_FALSE(p.state.history.stack().canUndo());
            continue;
        }
        EXPECT_FALSE(p.state.bSaved);
        EXPECT_TRUE(p.window.isWindowModified());
        EXPECT_TRUE(p.tree()->hasFocus());
        // The row the view treats as current must be that of the node the program has selected, or
        // the next key would act on another node.
        EXPECT_EQ(p.tree()->currentIndex(), p.tree()->treeModel().indexOf(p.state.tvListing.selectedItem()));
        const ListingSnapshot after = ListingSnapshot::of(p.state);
        // The file is written while the move stands. This makes the moved listing the saved one,
        // which the last check of the loop depends on.
        EXPECT_EQ(savedShape(p, folder.filePath(QStringLiteral("moved.MDB"))), expected);

        // A cut followed by a paste needs two undos, most other gestures one. One undo too few
        // would leave the cut in place.
        for (int i = 0; i < c.steps; ++i)
            p.action("mnuUndo")->trigger();
        const ListingSnapshot undone = ListingSnapshot::of(p.state);
        EXPECT_EQ(undone.nodes, before.nodes);
        EXPECT_EQ(undone.entries, before.entries);
        EXPECT_EQ(shape(p.state.tvListing), QString::fromLatin1(start));
        for (int i = 0; i < c.steps; ++i)
            p.action("mnuRedo")->trigger();
        const ListingSnapshot redone = ListingSnapshot::of(p.state);
        EXPECT_EQ(redone.nodes, after.nodes);
        EXPECT_EQ(redone.entries, after.entries);
        EXPECT_EQ(redone.selectedNode, after.selectedNode);
        // Redo has brought back the listing as it was written to the file, so it counts as saved
        // again although steps were undone and redone since.
        EXPECT_TRUE(p.state.bSaved);
    }
}

// Each change names itself in the Edit menu.
TEST(MoveNodesTest, TheEditMenuNamesEachChange)
{
    const std::pair<std::function<void(Program &)>, const char *> cases[] = {
        {[](Program &p) {
             select(p, "Milk");
             p.action("mnuMoveDown")->trigger();
         },
         "&Undo Move Down"},
        {[](Program &p) {
             select(p, "Eggs");
             p.action("mnuCut")->trigger();
         },
         "&Undo Cut 'Eggs'"},
        {[](Program &p) {
             // Three lines make three items, and the caption counts them.
             QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\nc"));
             select(p, "Fruit");
             p.action("mnuPaste")->trigger();
         },
         "&Undo Paste 3 Items"},
        {[](Program &p) {
             // Apple and Pear are already in order, so sorting changes nothing and must not leave
             // a step to undo. Dairy, with Milk, Eggs, Butter, does change in the next case.
             select(p, "Fruit");
             p.action("mnuSortItems")->trigger();
         },
         nullptr},
        {[](Program &p) {
             select(p, "Dairy");
             p.action("mnuSortItems")->trigger();
         },
         "&Undo Sort Items"},
    };
    for (const auto &[make, caption] : cases) {
        SCOPED_TRACE(caption ? caption : "an order that is already sorted");
        Program p;
        arrangeListing(p);
        make(p);
        if (caption)
            EXPECT_EQ(p.action("mnuUndo")->text(), QString::fromLatin1(caption));
        else
            EXPECT_FALSE(p.action("mnuUndo")->isEnabled());
    }
}

// An entry of the Selected List follows its item to the heading of its new category, and back on undo; a move
// that renumbers categories takes every entry's category along.
TEST(MoveNodesTest, SelectedListEntriesFollowTheirItems)
{
    Program p;
    arrangeListing(p);
    ListBox &list = p.state.lstSelected;
    // With the Eggs entry from the setup, the list now holds Eggs, Apple, tea and Milk in that
    // order. The checks below go by these positions.
    list.addItem(QStringLiteral("Apple"), node(p, "Fruit").index());
    list.addItem(QStringLiteral("tea"), 9999, 1);
    list.addItem(QStringLiteral("Milk"), node(p, "Dairy").index());

    ASSERT_TRUE(drag(p, "Eggs", "Fruit", Where::On));
    // The category's number is looked up after the drag, since moving Eggs out of Dairy may have
    // changed it.
    EXPECT_EQ(list.entry(0).itemData, node(p, "Fruit").index());
    EXPECT_EQ(list.entry(1).itemData, node(p, "Fruit").index());
    // The entry for tea has no node in the tree, so its number must come through the move
    // untouched.
    EXPECT_EQ(list.entry(2).itemData, 9999);

    select(p, "Fruit");
    p.action("mnuMoveUp")->trigger();
    // Fruit now comes straight after the top-level node and has number 2, the number Dairy had
    // before. An entry left with its old number would end up under the wrong category.
    ASSERT_EQ(node(p, "Fruit").index(), 2);
    EXPECT_EQ(list.entry(0).itemData, 2);
    EXPECT_EQ(list.entry(1).itemData, 2);

    EXPECT_EQ(list.entry(3).itemData, node(p, "Dairy").index());

    // Pasted nodes take numbers before the later category's, whose entries follow it.
    QGuiApplication::clipboard()->setText(QStringLiteral("Kiwi\nLime"));
    select(p, "Apple");
    p.action("mnuPaste")->trigger();
    // Fruit is 2, followed by Apple 3, Kiwi 4, Lime 5, Pear 6 and Eggs 7, which leaves 8 for
    // Dairy. Before the paste Dairy was 6.
    ASSERT_EQ(node(p, "Dairy").index(), 8);
    EXPECT_EQ(list.entry(0).itemData, 2);
    EXPECT_EQ(list.entry(3).itemData, 8);

    // Takes back the paste, the Move Up and the drag, in that order.
    for (int i = 0; i < 3; ++i)
        p.action("mnuUndo")->trigger();
    EXPECT_EQ(list.entry(0).itemData, node(p, "Dairy").index());
    EXPECT_EQ(list.entry(1).itemData, node(p, "Fruit").index());
    EXPECT_EQ(list.entry(3).itemData, node(p, "Dairy").index());
}

// Sort Items puts a category's items in the language's order: case aside, accented letters beside their plain
// ones, numbers by their value. Undo gives back the order the person had.
TEST(MoveNodesTest, SortItemsUsesTheLanguagesOrderAndUndoGivesTheOldOne)
{
    // The order of sorting depends on the default locale, so it is fixed here and not left to the
    // machine the test runs on.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Program p;
    NodeCollection &tree = p.state.tvListing;
    Node &list = Listing::newCategoryNode(tree, QStringLiteral("Mixed"));
    const QStringList texts{QStringLiteral("Item 10"), QStringLiteral("birne"),  QStringLiteral("Äpfel"),
                            QStringLiteral("Zitrone"), QStringLiteral("Item 2"), QStringLiteral("apfel"),
                            QStringLiteral("Banane")};
    for (const QString &text : texts)
        Listing::newItemNode(tree, list, text);
    tree.putExpanded(tree.item(1), true);
    tree.putExpanded(list, true);
    list.setSelected(true);
    // The category is selected before the snapshot is taken, because the check at the end compares
    // the whole snapshot and not just the nodes.
    const ListingSnapshot before = ListingSnapshot::of(p.state);

    p.action("mnuSortItems")->trigger();
    // The default locale is shared by the whole process. It is put back before the first ASSERT,
    // which could leave the test early and pass German on to later ones. Undo then runs under
    // another locale and must still find the old order.
    QLocale::setDefault(QLocale::c());
    QStringList sorted;
    for (const Node *item : list.children())
        sorted << item->text();
    ASSERT_EQ(sorted.size(), 7);
    EXPECT_EQ(sorted.mid(0, 2), (QStringList{QStringLiteral("apfel"), QStringLiteral("Äpfel")}));
    // Compared character by character, "Item 10" would come before "Item 2", and "birne" after
    // "Zitrone", since small letters have higher codes than capitals.
    EXPECT_EQ(sorted.mid(2), (QStringList{QStringLiteral("Banane"), QStringLiteral("birne"), QStringLiteral("Item 2"),
                                          QStringLiteral("Item 10"), QStringLiteral("Zitrone")}));
    expectNumbersFollowTheTree(tree);

    p.action("mnuUndo")->trigger();
    EXPECT_EQ(ListingSnapshot::of(p.state), before);
}

namespace {
// The expected items include Apple and Pear, which are there from the start, so a paste that
// replaced them would fail.
struct PasteCase
{
    const char *text;
    QString clipboard;
    // The items under Fruit after the paste.
    QStringList items;
};
} // namespace

// A list from another program pastes in as one item a line, through Ctrl+V in the tree, or dropped onto it.
TEST(MoveNodesTest, TextFromAnotherProgramPastesInAsItems)
{
    // Ten characters too long: the line must be cut to MaxTextLength, and the line after it must
    // still come in whole.
    const QString longLine(MaxTextLength + 10, QLatin1Char('x'));
    const PasteCase cases[] = {
        {"lines with blank ones and spaces around",
         QStringLiteral("  Kiwi \n\n\t\r\nMango\r\n   \n Lime"),
         {QStringLiteral("Apple"), QStringLiteral("Pear"), QStringLiteral("Kiwi"), QStringLiteral("Mango"),
          QStringLiteral("Lime")}},
        {"a line past the text limit",
         longLine + QStringLiteral("\nFig"),
         {QStringLiteral("Apple"), QStringLiteral("Pear"), longLine.left(MaxTextLength), QStringLiteral("Fig")}},
        {"only blank lines", QStringLiteral(" \n\t\n"), {QStringLiteral("Apple"), QStringLiteral("Pear")}},
    };
    for (const PasteCase &c : cases) {
        // Both ways in must give the same items, so every text is tried with each on a fresh
        // Program.
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (dropped ? ", dropped" : ", pasted"));
            Program p;
            arrangeListing(p);
            if (dropped) {
                // The object can live on the stack because dropAt() has delivered all its events
                // when it returns. Its result is not used: the items under Fruit decide.
                QMimeData data;
                data.setText(c.clipboard);
                ListingTreeView *view = p.tree();
                const QModelIndex fruit = view->treeModel().indexOf(&node(p, "Fruit"));
                dropAt(view, &data, view->visualRect(fruit).center());
            } else {
                QGuiApplication::clipboard()->setText(c.clipboard);
                select(p, "Fruit");
                press(p, QKeySequence::Paste);
            }
            QStringList items;
            for (const Node *item : node(p, "Fruit").children())
                items << item->text();
            EXPECT_EQ(items, c.items);
            expectNumbersFollowTheTree(p.state.tvListing);
            // Skipping blank lines and shortening a long one happen without a message to the
            // person.
            EXPECT_TRUE(p.desktop.prompts().empty());
        }
    }
}

// Pasting more lines than the listing has room for adds none of them and says why.
TEST(MoveNodesTest, APastePastTheNodeLimitAddsNothing)
{
    Program p;
    arrangeListing(p);
    NodeCollection &tree = p.state.tvListing;
    // With 8 nodes arranged and the limit of 32767 that the message names, there is room for 32759
    // more. The loop below runs to room inclusive, so it makes 32760 lines, one too many.
    const int room = NodeCollection::MaxCount - tree.count();
    QStringList lines;
    for (int i = 0; i <= room; ++i)
        lines << QStringLiteral("line %1").arg(i);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    select(p, "Milk");
    // The answer has to be waiting before the paste, which shows its message while it runs.
    p.desktop.answerMessage();
    p.action("mnuPaste")->trigger();
    EXPECT_TRUE(p.lastPromptIs(
        Kind::Message, QStringLiteral("The Category Listing is full: it cannot hold more than 32767 entries.")));
    EXPECT_EQ(shape(tree), QStringLiteral("My List[Dairy[Milk,Eggs,Butter],Fruit[Apple,Pear]]"));
    EXPECT_FALSE(p.state.history.stack().canUndo());

    // One line less fills the listing exactly to its limit, which must be allowed. Milk is still
    // selected, so the first new line has to come right after it.
    lines.removeLast();
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    p.action("mnuPaste")->trigger();
    EXPECT_EQ(tree.count(), NodeCollection::MaxCount);
    EXPECT_EQ(node(p, "Milk").parent()->children()[1]->text(), QStringLiteral("line 0"));
    expectNumbersFollowTheTree(tree);
}

// Nodes of this program's own type, arriving from another program, are untrusted: a damaged list adds nothing.
TEST(MoveNodesTest, DamagedNodesOnTheClipboardAddNothing)
{
    NodeTransfer::Nodes nodes{true, QStringLiteral("Dairy"), {QStringLiteral("Milk"), QStringLiteral("Eggs")}};
    const QByteArray whole = NodeTransfer::encode(nodes);
    // The undamaged bytes must decode, otherwise the cases below could be refused for a reason
    // other than their damage.
    ASSERT_TRUE(NodeTransfer::decode(whole).has_value());
    for (const QByteArray &damaged : {whole.left(whole.size() - 3), whole + QByteArray("x"), QByteArray("junk"),
                                      QByteArray(), whole.left(13) + QByteArray(8, '\xff')}) {
        SCOPED_TRACE(damaged.toHex().toStdString());
        Program p;
        arrangeListing(p);
        // The clipboard takes ownership of the object, so it is made with new and not deleted
        // here.
        auto *data = new QMimeData;
        data->setData(NodeTransfer::mimeType, damaged);
        QGuiApplication::clipboard()->setMimeData(data);
        select(p, "Fruit");
        p.action("mnuPaste")->trigger();
        EXPECT_EQ(shape(p.state.tvListing), QStringLiteral("My List[Dairy[Milk,Eggs,Butter],Fruit[Apple,Pear]]"));
    }
}

// What Copy leaves on the clipboard: the program's own nodes, and the texts, one a line, for other programs.
TEST(MoveNodesTest, CopyOfACategoryGivesOtherProgramsItsTexts)
{
    Program p;
    arrangeListing(p);
    select(p, "Dairy");
    press(p, QKeySequence::Copy);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The items are indented by two spaces, which shows other programs that they belong to the
    // category above them.
    EXPECT_EQ(data->text(), QStringLiteral("Dairy\n  Milk\n  Eggs\n  Butter"));
    const std::optional<NodeTransfer::Nodes> nodes = NodeTransfer::decode(data->data(NodeTransfer::mimeType));
    ASSERT_TRUE(nodes.has_value());
    EXPECT_TRUE(nodes->category);
    EXPECT_EQ(nodes->items.size(), 3u);
    // Copying changes nothing in the listing, so it must not appear as a step to undo.
    EXPECT_FALSE(p.state.history.stack().canUndo());
}

namespace {
// The object name of a view and those of the actions expected in it, in order. A null name stands
// for a separator.
struct ContextEntry
{
    const char *view;
    std::vector<const char *> actions;
};
} // namespace

// The context menus hold the very actions of the menus and buttons, in their order, so that a context-menu
// entry runs the command of the same name and is there exactly when it is.
TEST(MoveNodesTest, ContextMenusHoldTheMenusOwnActions)
{
    Program p;
    arrangeListing(p);
    const ContextEntry menus[] = {
        {"tvListing",
         {"mnuAddCategory", "mnuAddItem", "mnuRemoveSelection", "mnuRename", nullptr, "mnuCut", "mnuCopy", "mnuPaste",
          nullptr, "mnuMoveUp", "mnuMoveDown", "mnuSortItems"}},
        {"lstSelected", {"mnuCopy", "mnuRemoveSelected", "mnuRemoveAllItems"}},
    };
    for (const ContextEntry &menu : menus) {
        SCOPED_TRACE(menu.view);
        QWidget *view = p.child<QWidget>(menu.view);
        // Under this policy Qt builds the context menu from the widget's own list of actions, so
        // checking that list checks the menu without opening it.
        EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
        const QList<QAction *> shown = view->actions();
        // Stops here when the counts differ, because the loop uses the same index for both lists.
        ASSERT_EQ(shown.size(), static_cast<qsizetype>(menu.actions.size()));
        for (std::size_t i = 0; i < menu.actions.size(); ++i) {
            if (!menu.actions[i])
                EXPECT_TRUE(shown[static_cast<qsizetype>(i)]->isSeparator());
            else
                EXPECT_EQ(shown[static_cast<qsizetype>(i)], p.action(menu.actions[i])) << menu.actions[i];
        }
    }
    // The menus and buttons reach the same actions.
    for (const char *name : {"mnuCut", "mnuCopy", "mnuPaste", "mnuMoveUp", "mnuMoveDown", "mnuSortItems"})
        EXPECT_TRUE(p.child<QMenu>("mnuEdit")->actions().contains(p.action(name))) << name;
}

// The Menu key (or the right button) opens the tree's context menu; its entry moves the selected node, as the Edit
// menu's does.
TEST(MoveNodesTest, TheMenuKeyOpensTheContextMenuWhoseEntriesRunTheirCommands)
{
    Program p;
    arrangeListing(p);
    select(p, "Milk");
    // The menu runs a loop of its own: it is answered from a timer that looks for it, for a few seconds at most.
    bool chosen = false;
    QTimer answer;
    int looks = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            // At one look every 10 milliseconds this gives up after about two seconds, so the
            // timer does not run on when no menu appears.
            if (++looks > 200)
                answer.stop();
            return;
        }
        // Stopped before the menu is touched, so that a further tick cannot choose an entry a
        // second time.
        answer.stop();
        for (QAction *entry : menu->actions()) {
            if (entry->objectName() == QStringLiteral("mnuMoveDown")) {
                chosen = true;
                menu->setActiveAction(entry);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Reached when the entry is not in the menu. Closing it ends the menu's loop, so the test
        // fails on chosen instead of hanging.
        menu->close();
    });
    answer.start(10);
    // The desktop turns the Menu key into a context-menu request from the keyboard; the offscreen one does not.
    const QPoint at = p.tree()->visualRect(p.tree()->currentIndex()).center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, p.tree()->mapToGlobal(at));
    // Does not return until the menu has closed, which is why the timer had to be started before
    // it.
    QApplication::sendEvent(p.tree(), &menuKey);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen && !answer.isActive(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return shape(p.state.tvListing) == QStringLiteral("My List[Dairy[Eggs,Milk,Butter],Fruit[Apple,Pear]]");
        },
        3000));
}

// Copy in the Selected List leaves the tree's nodes alone, and Cut and Paste are not there.
TEST(MoveNodesTest, CutAndPasteAreNotThereInTheSelectedList)
{
    Program p;
    arrangeListing(p);
    select(p, "Milk");
    QGuiApplication::clipboard()->setText(QStringLiteral("Kiwi"));
    // Both commands must be enabled first, with a node selected and text on the clipboard.
    // Otherwise finding them disabled below would prove nothing about the focus.
    EXPECT_TRUE(p.action("mnuCut")->isEnabled());
    EXPECT_TRUE(p.action("mnuPaste")->isEnabled());
    p.list()->setFocus();
    EXPECT_FALSE(p.action("mnuCut")->isEnabled());
    EXPECT_FALSE(p.action("mnuPaste")->isEnabled());
    EXPECT_TRUE(p.action("mnuCopy")->isEnabled());
    // The keys must not reach the tree's commands either: Milk is still selected there, so a stray
    // Ctrl+X would remove it and a stray Ctrl+V would add Kiwi.
    QTest::keyClick(p.list(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(p.list(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(shape(p.state.tvListing), QStringLiteral("My List[Dairy[Milk,Eggs,Butter],Fruit[Apple,Pear]]"));
}
