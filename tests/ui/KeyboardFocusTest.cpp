/*
 * Runs the window's commands by access key, shortcut or button and checks which view the keyboard
 * acts on afterwards. Each case prepares its state, gives the tree or the list the focus, sends
 * the keys, and then downActsIn presses Down once to see whether the expected view moved its
 * current row. The first test takes its prompts from a scripted desktop, so the answers must be
 * queued before the command runs. The second uses QtDesktop, where a timer closes the modal
 * dialogs while the command is still waiting in them.
 */
#include "desktop/qt/QtDesktop.h"
#include "listing/ListingTree.h"
#include "selected/SelectedList.h"
#include "store/ListingTreeRows.h"
#include "store/RecentListings.h"
#include "support/ProgramWindow.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// Keys as the keyboard gives them: to the window, which hands them to the control with the focus or to the menu
// that is open.
void press(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Sent to the native window and not to a widget, so that Qt's own routing chooses the
    // receiver; a key sent straight to a view would act there whoever had the focus. The handle
    // exists only once the window has been shown.
    QTest::keyClick(window.windowHandle(), key, modifiers);
    // Delivers what the key posted before the next one is sent, so that a menu opened by Alt+F can
    // receive the letter that follows.
    QApplication::processEvents();
}

// One way to run a command. The keys are held as a function, so a case can list its ways before
// the window they act on exists.
struct Keys
{
    // Goes into the failure trace after the command's name, as in "Save by Ctrl+S".
    QString label;
    std::function<void(QWidget &)> press;
};

// A menu entry by its access keys: Alt and the menu's letter, then the entry's letter or letters.
Keys accessKeys(Qt::Key menu, std::vector<Qt::Key> entry)
{
    // The entry's keys are copied into the function, which is called long after the argument is
    // gone. For Open Recent, menu F with C and 1 gives Alt+F, then C for the submenu, then 1 for
    // its first listing.
    return {QStringLiteral("access keys"), [menu, entry](QWidget &window) {
                press(window, menu, Qt::AltModifier);
                for (Qt::Key key : entry)
                    press(window, key);
            }};
}

// Alt alone gives the menu bar the keyboard; then the keys, letters of the menus or a shortcut.
Keys menuBarKeys(std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys)
{
    return {QStringLiteral("Alt, then keys"), [keys](QWidget &window) {
                // Press and release are sent apart with no key between them, because a menu bar
                // reacts to Alt alone only when it is released. With Alt still held, the next
                // letter would be an ordinary access key, which accessKeys already covers.
                QTest::keyPress(window.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
                QTest::keyRelease(window.windowHandle(), Qt::Key_Alt);
                QApplication::processEvents();
                for (const auto &[key, modifiers] : keys)
                    press(window, key, modifiers);
            }};
}

// The label is made from the same key and modifiers that are pressed, so the trace cannot differ
// from what was sent: S with Control and Shift reads "Ctrl+Shift+S".
Keys shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {QKeySequence(key | modifiers).toString(),
            [key, modifiers](QWidget &window) { press(window, key, modifiers); }};
}

// Takes the object name of a QPushButton in the window, which is looked up only when the way is
// used. The pointer is kept, not a copy of the text, so the name must outlive the case, as a
// string literal does.
Keys click(const char *button)
{
    return {QStringLiteral("click %1").arg(QString::fromLatin1(button)), [button](QWidget &window) {
                auto *b = window.findChild<QPushButton *>(QString::fromLatin1(button));
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            }};
}

// The two controls a case can start from or end in: the listing's tree, tvListing, and the
// Selected List, lstSelected.
enum class View
{
    Tree,
    List
};

// A command with its ways. Each way is tried from the same start and must end in the same view, so
// a way that loses the focus fails alone under its own label.
struct FocusCase
{
    const char *command;
    std::vector<Keys> ways;
    // Where the keyboard is when the command starts, and where it must be after it.
    View before;
    // Differs from the view before only for New Listing, Open Listing and Open Recent, which start
    // in the list and must end in the tree.
    View after;
    // Runs before the focus is set, and queues the answers to the prompts the command will raise.
    std::function<void(Program &)> arrange;
    // Polled after the keys. It must be false until the command has run; otherwise a key that did
    // nothing would leave the focus in place and pass.
    std::function<bool(Program &)> done;
};

// The view's next key moves its current row down: it acted only if the keyboard was there.
bool downActsIn(QWidget &window, MainState &state, View view)
{
    if (view == View::Tree) {
        NodeCollection &tree = state.tvListing;
        if (tree.count() < 2)
            Listing::newCategoryNode(tree, QStringLiteral("Fruit"));
        // Tree items count from 1. Down can leave item 1 only if another row shows below it, so
        // item 2 is brought into view first.
        tree.item(2).ensureVisible();
        tree.item(1).setSelected(true);
        QApplication::processEvents();
        press(window, Qt::Key_Down);
        // No selection at all counts as a failure, as does a selection still on item 1.
        return tree.selectedItem() && tree.selectedItem() != &tree.item(1);
    }
    ListBox &list = state.lstSelected;
    // Tops the list up to the two rows Down needs; an empty list gets "entry 0" and "entry 1".
    while (list.count() < 2)
        list.addItem(QStringLiteral("entry %1").arg(list.count()), 9999, 1);
    auto *shown = window.findChild<QListView *>(QStringLiteral("lstSelected"));
    // Fixes the start at row 0 without moving the focus, so row 1 afterwards can only come from
    // the key reaching this view. If it went elsewhere, the row stays 0.
    shown->setCurrentIndex(shown->model()->index(0, 0));
    QApplication::processEvents();
    press(window, Qt::Key_Down);
    return shown->currentIndex().row() == 1;
}
} // namespace

// Whatever ran the command, the next key goes where the person had the keyboard; after a listing was opened
// or started, to the tree.
TEST(KeyboardFocusTest, AfterEveryCommandTheNextKeyActsWhereTheKeyboardWas)
{
    QTemporaryDir folder;
    const QString listing = folder.filePath(QStringLiteral("Groceries.MDB"));
    {
        // The listing that Open Listing and Open Recent load, written once through the desktop's
        // own file access. The block ends before any case opens it.
        NodeCollection written;
        Node &top = Listing::addTopLevelNode(written);
        top.setText(QStringLiteral("Groceries"));
        Listing::newCategoryNode(written, QStringLiteral("Fruit"));
        ScriptedDesktop files;
        files.listingFiles().write(listing, ListingTreeRows::rowsOf(written));
    }
    const QString helpFile = folder.filePath(QStringLiteral("sx.hlp"));
    {
        // The block closes the file, so its content is on disk before a case shows it.
        QFile help(helpFile);
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
        help.write("<html><title>Help</title></html>");
    }
    // Gives a check on the latest prompt's exact title, which tells Save from Save As when both
    // are cancelled and leave no file to look for. The title is copied, since the check outlives
    // this call.
    auto promptTitled = [](const QString &title) {
        return [title](Program &p) { return !p.desktop.prompts().empty() && p.desktop.prompts().back().text == title; };
    };
    auto edited = [](Program &p) {
        p.category(QStringLiteral("Bread"));
        p.edited();
    };

    // Several functions here refer to listing, helpFile and edited, which therefore have to be
    // declared before the table and live as long as it.
    const FocusCase cases[] = {
        {"New Listing",
         {accessKeys(Qt::Key_F, {Qt::Key_N}), shortcut(Qt::Key_N, Qt::ControlModifier)},
         View::List,
         View::Tree,
         [](Program &p) { p.state.lstSelected.addItem(QStringLiteral("x"), 9999, 1); },
         [](Program &p) { return p.state.lstSelected.count() == 0; }},
        {"Open Listing",
         {accessKeys(Qt::Key_F, {Qt::Key_O}), shortcut(Qt::Key_O, Qt::ControlModifier)},
         View::List,
         View::Tree,
         [&](Program &p) { p.desktop.chooseFile(listing); },
         [&](Program &p) { return p.state.dbName == listing; }},
        {"Open Recent",
         {accessKeys(Qt::Key_F, {Qt::Key_C, Qt::Key_1})},
         View::List,
         View::Tree,
         [&](Program &) {
             // Cleared first, so that the listing is the only recent one and the key 1 picks it.
             RecentListings::clear();
             RecentListings::remember(listing);
         },
         [&](Program &p) { return p.state.dbName == listing; }},
        {"Save",
         {accessKeys(Qt::Key_F, {Qt::Key_S}), shortcut(Qt::Key_S, Qt::ControlModifier)},
         View::Tree,
         View::Tree,
         [&](Program &p) {
             edited(p);
             p.desktop.cancelFile();
         },
         promptTitled(QStringLiteral("Sorvix:  Save Listing"))},
        {"Save As",
         {accessKeys(Qt::Key_F, {Qt::Key_A}), shortcut(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier)},
         View::List,
         View::List,
         [&](Program &p) {
             edited(p);
             p.desktop.cancelFile();
         },
         promptTitled(QStringLiteral("Sorvix:  Save Listing As..."))},
        {"Remove Listing",
         {accessKeys(Qt::Key_F, {Qt::Key_R})},
         View::Tree,
         View::Tree,
         [](Program &p) {
             // Makes the program take a listing as open without opening one. The question is
             // answered No, so the check is that it was asked, not that anything was removed.
             p.state.dbName = QStringLiteral("/nowhere/list.MDB");
             p.state.commands.apply(CommandEvent::OpenCompleted);
             p.desktop.answerMessage(MessageAnswer::No);
         },
         [](Program &p) { return p.desktop.prompts().size() == 1; }},
        {"Print Setup",
         {accessKeys(Qt::Key_F, {Qt::Key_U})},
         View::Tree,
         View::Tree,
         [](Program &p) { p.desktop.answerPrinterSetup(); },
         [](Program &p) { return p.desktop.prompts().size() == 1; }},
        {"Print Preview",
         {accessKeys(Qt::Key_F, {Qt::Key_V})},
         View::List,
         View::List,
         [&](Program &p) {
             edited(p);
             p.desktop.answerInput({});
         },
         [](Program &p) { return p.desktop.documentsPreviewed() == 1; }},
        {"Print",
         {accessKeys(Qt::Key_F, {Qt::Key_P}), shortcut(Qt::Key_P, Qt::ControlModifier)},
         View::Tree,
         View::Tree,
         [&](Program &p) {
             edited(p);
             p.desktop.answerInput({});
             p.desktop.answerPrint();
         },
         [](Program &p) { return p.desktop.documentsEnded() == 1; }},
        {"Undo",
         {accessKeys(Qt::Key_E, {Qt::Key_U}), shortcut(Qt::Key_Z, Qt::ControlModifier)},
         View::Tree,
         View::Tree,
         [](Program &p) {
             // The misc entry is added here by running the command directly, which uses up the one
             // prompt. One prompt with an empty list therefore means the entry was added and then
             // taken back.
             p.desktop.answerInput(QStringLiteral("milk"));
             p.window.run(&addMisc);
         },
         [](Program &p) { return p.desktop.prompts().size() == 1 && p.state.lstSelected.count() == 0; }},
        {"OnLine Help",
         {accessKeys(Qt::Key_H, {Qt::Key_O}), shortcut(Qt::Key_F1)},
         View::List,
         View::List,
         [&](Program &p) { p.state.helpFile = helpFile; },
         [](Program &p) { return p.desktop.helpFilesShown().size() == 1; }},
        {"About",
         {accessKeys(Qt::Key_H, {Qt::Key_A})},
         View::Tree,
         View::Tree,
         [](Program &p) { p.desktop.answerMessage(); },
         [](Program &p) { return p.desktop.prompts().size() == 1; }},
        {"Remove Selection",
         {shortcut(Qt::Key_S, Qt::AltModifier), click("cmdListing_2"), shortcut(Qt::Key_Delete)},
         View::Tree,
         View::Tree,
         [](Program &p) { p.category(QStringLiteral("Fruit")).setSelected(true); },
         [](Program &p) { return p.state.tvListing.count() == 1; }},
        {"Remove All Items",
         {shortcut(Qt::Key_A, Qt::AltModifier), click("cmdSelected_0")},
         View::Tree,
         View::Tree,
         [](Program &p) {
             p.state.lstSelected.addItem(QStringLiteral("x"), 9999, 1);
             p.state.lstSelected.addItem(QStringLiteral("y"), 9999, 1);
             p.desktop.answerMessage(MessageAnswer::Yes);
         },
         [](Program &p) { return p.state.lstSelected.count() == 0; }},
        {"Remove Selected",
         {shortcut(Qt::Key_R, Qt::AltModifier), click("cmdSelected_1"), shortcut(Qt::Key_Delete)},
         View::List,
         View::List,
         [](Program &p) {
             // List entries count from 0, unlike tree items. Delete is also a way for Remove
             // Selection, which starts in the tree; here the focus is in the list, and the same
             // key must remove this entry.
             p.state.lstSelected.addItem(QStringLiteral("x"), 9999, 1);
             p.state.lstSelected.setSelected(0, true);
         },
         [](Program &p) { return p.state.lstSelected.count() == 0; }},
        {"Add Misc",
         {shortcut(Qt::Key_M, Qt::AltModifier), click("cmdSelected_2")},
         View::Tree,
         View::Tree,
         [](Program &p) { p.desktop.answerInput(QStringLiteral("milk")); },
         [](Program &p) { return p.state.lstSelected.count() == 1; }},
    };
    for (const FocusCase &c : cases) {
        for (const Keys &way : c.ways) {
            SCOPED_TRACE(std::string(c.command) + " by " + way.label.toStdString());
            // A new program for each way, so no prompt, entry or focus is left over from the one
            // before.
            auto program = std::make_unique<Program>();
            Program &p = *program;
            c.arrange(p);
            (c.before == View::Tree ? static_cast<QWidget *>(p.tree()) : p.list())->setFocus();
            way.press(p.window);
            // Waits up to two seconds for the command's effect. If it does not come, the whole
            // test ends here, as the focus would say nothing about a command that never ran.
            ASSERT_TRUE(QTest::qWaitFor([&] { return c.done(p); }, 2000));
            p.activate();
            EXPECT_TRUE(downActsIn(p.window, p.state, c.after));
        }
    }
}

namespace {
// Closes every modal dialog as Escape would, for as long as it lives and within a time limit.
class EscapeEveryDialog
{
public:
    // Works while the test itself is blocked: a modal dialog runs its own event loop inside the
    // key press, and the timer fires in that loop every 20 ms.
    EscapeEveryDialog()
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++closed_;
                dialog->reject();
            } else if (clock_.elapsed() > 10000) {
                // Reached only at a tick that finds no dialog, so after ten seconds a dialog still
                // open is closed before the timer stops.
                timer_.stop();
            }
        });
        timer_.start(20);
    }
    int closed() const { return closed_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    int closed_ = 0;
};
} // namespace

// With the real dialogs of the desktop, which take the keyboard while they are shown and give no window back
// when they close: the menu used from the keyboard must not keep it either.
TEST(KeyboardFocusTest, AfterTheRealDialogsOfACommandTheNextKeyActsWhereTheKeyboardWas)
{
    const struct
    {
        const char *command;
        Keys keys;
        View before;
        View after;
    } cases[] = {
        {"Open Listing", accessKeys(Qt::Key_F, {Qt::Key_O}), View::List, View::Tree},
        {"Save As", accessKeys(Qt::Key_F, {Qt::Key_A}), View::Tree, View::Tree},
        {"Save As", menuBarKeys({{Qt::Key_F, {}}, {Qt::Key_A, {}}}), View::List, View::List},
        {"Save As", menuBarKeys({{Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier}}), View::Tree, View::Tree},
        {"Save As", shortcut(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier), View::List, View::List},
        {"Print Setup", accessKeys(Qt::Key_F, {Qt::Key_U}), View::List, View::List},
        {"About", accessKeys(Qt::Key_H, {Qt::Key_A}), View::Tree, View::Tree},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " by " + c.keys.label.toStdString());
        // The state refers to the desktop and the window to the state, so they are declared in
        // this order and destroyed in reverse. The desktop learns of the window last, once it
        // exists.
        QtDesktop desktop;
        MainState state{desktop};
        MainWindow window{state};
        desktop.setWindow(&window);
        Listing::newCategoryNode(state.tvListing, QStringLiteral("Bread"));
        // Marks the new category as an unsaved change and then reports the edit to the commands,
        // in place of an editing command run through the window.
        state.bSaved = false;
        state.commands.apply(CommandEvent::EditingCommandCompleted);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        (c.before == View::Tree ? window.findChild<QWidget *>(QStringLiteral("tvListing"))
                                : window.findChild<QWidget *>(QStringLiteral("lstSelected")))
            ->setFocus();

        {
            // Lives only for the key press, so nothing closes dialogs while the focus is checked
            // below. At least one must have been closed, which shows that the command ran.
            EscapeEveryDialog person;
            c.keys.press(window);
            EXPECT_GE(person.closed(), 1);
        }
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(downActsIn(window, state, c.after));
    }
}
