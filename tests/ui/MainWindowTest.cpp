#include "ui/MainWindow.h"
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "model/TextLimit.h"
#include "support/ScriptedDesktop.h"
#include "ui/CaptionButton.h"
#include "ui/ListingTreeView.h"
#include "ui/Twips.h"
#include "ui/WrappedToolTips.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {
class MainWindowTest : public testing::Test
{
protected:
    // Finds a child by object name and type. A miss is reported as a failure, but null is still
    // returned, because an ASSERT cannot be used in a function that returns a value.
    template<typename T>
    T *child(const char *name) const
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    CaptionButton *button(const char *name) const { return child<CaptionButton>(name); }
    double dpi() const { return window.screen()->logicalDotsPerInch(); }

    // Returns void because ASSERT needs it. A failed ASSERT leaves only this helper, and the
    // calling test carries on.
    void showActive()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The order of these three matters: state refers to desktop and window refers to state, so
    // each must outlive the one declared after it.
    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
};

struct MenuLine
{
    QString name, caption;
    bool enabled;
    bool operator==(const MenuLine &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MenuLine. It makes a failed comparison list readable names and captions instead of raw bytes.
void PrintTo(const MenuLine &line, std::ostream *out)
{
    *out << line.name.toStdString() << " \"" << line.caption.toStdString() << "\" " << line.enabled;
}
} // namespace

TEST_F(MainWindowTest, ShowsTheDesignedControlsWithTheirCaptions)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sorvix[*]"));
    EXPECT_FALSE(window.windowIcon().isNull());

    EXPECT_EQ(child<QGroupBox>("Frame1_0")->title(), QStringLiteral("Category Listing"));
    EXPECT_EQ(child<QGroupBox>("Frame1_1")->title(), QStringLiteral("Selected List"));
    const std::pair<const char *, const char *> captions[] = {
        {"cmdListing_0", "    Add &Category"}, {"cmdListing_1", "    Add           &Item     "},
        {"cmdListing_2", "Remove &Selection"}, {"cmdSelected_0", "Remove &All Items"},
        {"cmdSelected_1", "&Remove Selected"}, {"cmdSelected_2", "    Add           &Misc    "},
    };
    for (const auto &[name, caption] : captions)
        EXPECT_EQ(button(name)->text(), QString::fromLatin1(caption)) << name;

    EXPECT_EQ(child<QListView>("lstSelected")->selectionMode(), QAbstractItemView::ExtendedSelection);
    auto *tree = child<ListingTreeView>("tvListing");
    EXPECT_FALSE(tree->rootIsDecorated());
    ASSERT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("My List"));
    EXPECT_TRUE(state.bSaved);
    EXPECT_TRUE(state.helpFile.endsWith(QStringLiteral("/sx.hlp")));
}

TEST_F(MainWindowTest, MenusComeInOrderWithTheirStartStates)
{
    const std::vector<MenuLine> expected{
        {"mnuFile", "&File", true},
        {"mnuNewList", "&New Listing", true},
        {"mnuOpenList", "&Open Listing...", true},
        {"mnuOpenRecent", "Open Re&cent", true},
        {"mnuSep1", "-", true},
        {"mnuSave", "&Save", false},
        {"mnuSaveAs", "Save &As...", false},
        {"mnuSep2", "-", true},
        {"mnuExportSelected", "&Export Selected List...", true},
        {"mnuSendToPhone", "Send to P&hone...", true},
        {"mnuSepSharing", "-", true},
        {"mnuRemoveList", "&Remove Listing", true},
        {"mnuSep3", "-", true},
        {"mnuPrintSetup", "Print Set&up...", true},
        {"mnuPrintPreview", "Print Pre&view", false},
        {"mnuPrint", "&Print...", false},
        {"mnuSep4", "-", true},
        {"mnuExit", "E&xit", true},
        {"mnuEdit", "&Edit", true},
        {"mnuUndo", "&Undo", false},
        {"mnuRedo", "&Redo", false},
        {"mnuSepClipboard", "-", true},
        {"mnuCut", "Cu&t", false},
        {"mnuCopy", "&Copy", false},
        {"mnuPaste", "&Paste", false},
        {"mnuSep8", "-", true},
        {"mnuMoveUp", "&Move Up", false},
        {"mnuMoveDown", "Move &Down", false},
        {"mnuSortItems", "S&ort Items", false},
        {"mnuSep6", "-", true},
        {"mnuFind", "&Find...", true},
        {"mnuFindNext", "Find &Next", true},
        {"mnuFindPrevious", "Find Pre&vious", true},
        {"mnuHelp", "&Help", true},
        {"mnuOnlineHelp", "&OnLine Help...", true},
        {"mnuSep5", "-", true},
        {"mnuHelpAbout", "&About...", true},
    };
    std::vector<MenuLine> shown;
    for (QAction *top : window.menuBar()->actions()) {
        shown.push_back({top->menu()->objectName(), top->text(), top->isEnabled()});
        for (QAction *action : top->menu()->actions()) {
            const QString caption = action->isSeparator() ? QStringLiteral("-") : action->text();
            const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
            shown.push_back({name, caption, action->isEnabled()});
        }
    }
    EXPECT_EQ(shown, expected);
}

TEST_F(MainWindowTest, OpensAtItsDesignedPlacesAndGrowsWithoutEverShrinking)
{
    // Which extra width a control follows: none, the left frame's half or the right frame's half.
    enum Half
    {
        Whole,
        Left,
        Right
    };
    const struct
    {
        const char *name;
        int left, top, width, height;
        Half half;
    } places[] = {
        {"Frame1_0", 120, 240, 3255, 3015, Left},
        {"Frame1_1", 3600, 240, 3255, 3015, Right},
        {"tvListing", 120, 240, 3015, 2055, Left},
        {"lstSelected", 120, 240, 3015, 2010, Right},
        {"cmdListing_0", 240, 2400, 855, 495, Left},
        {"cmdListing_1", 1200, 2400, 855, 495, Left},
        {"cmdListing_2", 2160, 2400, 855, 495, Left},
        {"cmdSelected_2", 240, 2400, 855, 495, Right},
        {"cmdSelected_0", 1200, 2400, 855, 495, Right},
        {"cmdSelected_1", 2160, 2400, 855, 495, Right},
        {"Line1_0", 0, 0, 7080, 0, Whole},
        {"Line1_1", 0, 22, 7080, 0, Whole},
    };
    const QSize designed(Twips::toPixels(6975, dpi()), Twips::toPixels(3510, dpi()));
    // At the designed size every control is where the design puts it. With more room the frames share the extra
    // width, the lists take the extra width and height of their frame, the buttons keep their size and spacing
    // centred under their list, and the lines under the menu bar run the whole width.
    auto checkPlaces = [&](const QSize &extra) {
        const int halves[] = {extra.width(), extra.width() / 2, extra.width() - extra.width() / 2};
        for (const auto &p : places) {
            QRect expected = Twips::toPixels(p.left, p.top, p.width, p.height, dpi());
            const QString name = QString::fromLatin1(p.name);
            const int more = halves[p.half];
            if (name.startsWith(QStringLiteral("Line1"))) {
                expected.setHeight(1);
                expected.setWidth(expected.width() + more);
            } else if (name.startsWith(QStringLiteral("cmd"))) {
                expected.translate(more / 2, extra.height());
            } else {
                expected.setSize(expected.size() + QSize(more, extra.height()));
                if (name == QStringLiteral("Frame1_1"))
                    expected.translate(halves[Left], 0);
            }
            EXPECT_EQ(child<QWidget>(p.name)->geometry(), expected)
                << p.name << " with " << extra.width() << "x" << extra.height() << " more";
        }
    };
    showActive();
    EXPECT_EQ(window.centralWidget()->size(), designed);
    checkPlaces(QSize(0, 0));

    const QSize opened = window.size();
    EXPECT_EQ(window.minimumSize(), opened);
    window.resize(opened * 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == opened * 2; }));
    checkPlaces(window.centralWidget()->size() - designed);
    EXPECT_EQ(window.centralWidget()->width(), 2 * designed.width());

    window.resize(opened);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == opened; }));
    checkPlaces(QSize(0, 0));

    window.resize(opened - QSize(100, 50));
    QApplication::processEvents();
    EXPECT_EQ(window.size(), opened);
    checkPlaces(QSize(0, 0));

    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    window.showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.width() > opened.width() && window.height() > opened.height(); }));
    checkPlaces(window.centralWidget()->size() - designed);
}

TEST_F(MainWindowTest, StartsCentredOnTheScreen)
{
    const QRect screen = window.screen()->availableGeometry();
    // The window has not been shown yet, so its size hint stands in for its final size.
    const QRect placed(window.pos(), window.sizeHint());
    // One pixel of tolerance covers the rounding when the spare room is an odd number of pixels.
    EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(placed.center().y() - screen.center().y()), 1);
}

TEST_F(MainWindowTest, ButtonCaptionsWrapOntoTwoCentredLines)
{
    const std::pair<const char *, QStringList> wrapped[] = {
        {"cmdListing_0", {"Add", "&Category"}},
        {"cmdListing_1", {"Add", "&Item"}},
        {"cmdSelected_2", {"Add", "&Misc"}},
    };
    for (const auto &[name, lines] : wrapped) {
        // The padding spaces in the captions must not survive the wrapping, while the access-key
        // marker must: "    Add &Category" becomes "Add" and "&Category".
        CaptionButton *b = button(name);
        EXPECT_EQ(CaptionButton::wrapCaption(b->text(), b->fontMetrics(), b->contentsRect().width() - 4), lines)
            << name;
    }
    for (const char *name : {"cmdListing_2", "cmdSelected_0", "cmdSelected_1"}) {
        CaptionButton *b = button(name);
        EXPECT_EQ(CaptionButton::wrapCaption(b->text(), b->fontMetrics(), b->contentsRect().width() - 4).size(), 2)
            << name;
    }
}

// The spoken names have neither access-key markers nor padding, so "    Add           &Item     "
// is read as "Add Item". A list carries the same name as the frame around it.
TEST_F(MainWindowTest, EveryControlHasTheNameAScreenReaderReads)
{
    const std::pair<const char *, const char *> names[] = {
        {"Frame1_0", "Category Listing"},     {"Frame1_1", "Selected List"},
        {"tvListing", "Category Listing"},    {"lstSelected", "Selected List"},
        {"cmdListing_0", "Add Category"},     {"cmdListing_1", "Add Item"},
        {"cmdListing_2", "Remove Selection"}, {"cmdSelected_0", "Remove All Items"},
        {"cmdSelected_1", "Remove Selected"}, {"cmdSelected_2", "Add Misc"},
    };
    for (const auto &[name, spoken] : names)
        EXPECT_EQ(child<QWidget>(name)->accessibleName(), QString::fromLatin1(spoken)) << name;
}

TEST_F(MainWindowTest, EveryButtonAnswersItsAccessKey)
{
    showActive();
    state.tvListing.item(1).setSelected(true);
    // Removing the top-level node is refused, and Add Misc asks for its text.
    desktop.answerMessage();
    desktop.answerInput({});
    const std::pair<const char *, Qt::Key> keys[] = {
        {"cmdListing_0", Qt::Key_C},  {"cmdListing_1", Qt::Key_I},  {"cmdListing_2", Qt::Key_S},
        {"cmdSelected_0", Qt::Key_A}, {"cmdSelected_1", Qt::Key_R}, {"cmdSelected_2", Qt::Key_M},
    };
    for (const auto &[name, key] : keys) {
        // A new node is selected, and edited: each listing button starts from the top-level node again.
        state.tvListing.item(1).setSelected(true);
        // Its tooltip names the key that presses it.
        EXPECT_TRUE(button(name)->toolTip().contains(QKeySequence(Qt::AltModifier | key).toString()))
            << name << ": " << button(name)->toolTip().toStdString();
        // A new spy for each button, so its count starts at zero and one key press must give
        // exactly one click.
        QSignalSpy clicked(button(name), &QAbstractButton::clicked);
        QTest::keyClick(&window, key, Qt::AltModifier);
        // In Qt an access key animates the button's press and emits clicked a moment later, hence
        // the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 2000)) << name;
    }
    // The top-level node, one category and one item. The refused removal took nothing away, and
    // the item sits under the top-level node because that was selected again before Alt+I.
    ASSERT_EQ(state.tvListing.count(), 3);
    EXPECT_EQ(state.tvListing.item(2).image(), QStringLiteral("closed"));
    EXPECT_EQ(state.tvListing.item(3).parent(), &state.tvListing.item(1));
}

TEST_F(MainWindowTest, TheListsTooltipsSayWhatTheirKeysDo)
{
    const std::pair<const char *, QStringList> keys[] = {
        {"tvListing", {"F2", "Return", "*", "Delete"}},
        {"lstSelected", {"Shift+click", "Ctrl+click", "Delete"}},
    };
    for (const auto &[name, named] : keys) {
        const QString tip = child<QWidget>(name)->toolTip();
        for (const QString &key : named)
            EXPECT_TRUE(tip.contains(key)) << name << " names " << key.toStdString() << ": " << tip.toStdString();
    }

    // The tooltip shows where the person rests the pointer, in lines of a readable length.
    showActive();
    auto *list = child<QWidget>("lstSelected");
    const QPoint inside = list->rect().center();
    QHelpEvent hover(QEvent::ToolTip, inside, list->mapToGlobal(inside));
    QApplication::sendEvent(list, &hover);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QToolTip::isVisible() && QToolTip::text() == WrappedToolTips::wrap(list->toolTip()); }, 2000));
    QToolTip::hideText();
}

TEST_F(MainWindowTest, ASecondClickOnTheSelectedNodeEditsItAndADoubleClickDoesNot)
{
    showActive();
    auto *tree = child<ListingTreeView>("tvListing");
    // The view creates its editor as a child of the viewport, so a visible line edit there means
    // that a node is being edited.
    auto editing = [tree] {
        const auto *editor = tree->viewport()->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    };
    const QModelIndex top = tree->model()->index(0, 0);
    const QPoint centre = tree->visualRect(top).center();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(state.tvListing.selectedItem(), &state.tvListing.item(1));
    // Lets the double-click interval run out, so that the next click counts as a second single
    // click and not as the end of a double-click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    // The first of these clicks lands on a node that is already selected and could start an edit
    // by itself. The double-click that follows must call that off.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
    // An edit begun by a click opens only after the double-click interval, so checking any sooner
    // would pass even if one were on its way.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(editing());

    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The same click without a double-click after it, which shows that the editor does open when
    // nothing interrupts it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(QTest::qWaitFor(editing, 3000));
}

TEST_F(MainWindowTest, ClosingRightAfterStartEndsAtOnceAskingNothing)
{
    QSignalSpy closed(&window, &MainWindow::closed);
    showActive();
    EXPECT_TRUE(window.close());
    // The signal must come exactly once, and the empty prompt list shows that an unchanged listing
    // is closed without a question.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(desktop.prompts().empty());
}

TEST_F(MainWindowTest, DoubleClickOrReturnOnAnEditedItemPutsItOnTheSelectedList)
{
    showActive();
    Node &item = Listing::newItemNode(
        state.tvListing, Listing::newCategoryNode(state.tvListing, QStringLiteral("Fruit")), QStringLiteral("Apple"));
    // A row inside a collapsed category has an empty visual rectangle, so the node must be brought
    // into view before its click position is worked out.
    item.ensureVisible();
    auto *tree = child<ListingTreeView>("tvListing");
    QApplication::processEvents();
    const QPoint at = tree->visualRect(tree->treeModel().indexOf(&item)).center();

    // The plain click that comes first only selects the node; the pair together must put Apple on
    // the list once, not twice.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(state.lstSelected.count(), 1);
    EXPECT_EQ(state.lstSelected.entry(0).text, QStringLiteral("Apple"));
    EXPECT_EQ(state.lstSelected.entry(0).itemData, 2);
    // Both print commands start out disabled and become available once the selected list has an
    // entry.
    EXPECT_TRUE(child<QAction>("mnuPrint")->isEnabled());
    EXPECT_TRUE(child<QAction>("mnuPrintPreview")->isEnabled());

    // Return adds the same item a second time: the selected list accepts duplicates.
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(state.lstSelected.count(), 2);
    auto *list = child<QListView>("lstSelected");
    EXPECT_EQ(list->model()->rowCount(), 2);
    // The view follows the list's current entry once control is back in the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->currentIndex().row() == 1; }, 2000));
}

TEST_F(MainWindowTest, AnInPlaceEditThatChangesTheTextIsAnUnsavedChange)
{
    showActive();
    auto *tree = child<ListingTreeView>("tvListing");
    const QPoint centre = tree->visualRect(tree->model()->index(0, 0)).center();
    // The first click selects the node, and the second, after the double-click interval, starts
    // the edit. Without the pause the two would count as a double-click.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    // The editor does not exist until the view opens it, so the wait below looks for it repeatedly
    // and keeps the pointer once it is found.
    QLineEdit *editor = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (editor = tree->viewport()->findChild<QLineEdit *>()) != nullptr; }, 3000));

    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Groceries"));
    QTest::keyClick(editor, Qt::Key_Return);

    // The editor hands its text over once control is back in the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.tvListing.item(1).text() == QStringLiteral("Groceries"); }, 2000));
    // A new state starts as saved with both save commands disabled, so these three checks show the
    // effect of the edit alone.
    EXPECT_FALSE(state.bSaved);
    EXPECT_TRUE(child<QAction>("mnuSave")->isEnabled());
    EXPECT_TRUE(child<QAction>("mnuSaveAs")->isEnabled());
}

TEST_F(MainWindowTest, AnInPlaceEditTakesNoMoreThanTheTextLimit)
{
    showActive();
    auto *tree = child<ListingTreeView>("tvListing");
    // Opens the editor directly, as this test is about the length of the text and not about the
    // clicks that start an edit.
    tree->edit(tree->model()->index(0, 0));
    QLineEdit *editor = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (editor = tree->viewport()->findChild<QLineEdit *>()) != nullptr; }, 3000));
    EXPECT_EQ(editor->maxLength(), MaxTextLength);
    editor->selectAll();
    // Puts in 100 characters too many in one go, as a paste would. The line edit keeps what fits
    // within its maximum length and drops the rest.
    editor->insert(QString(MaxTextLength + 100, QLatin1Char('x')));
    QTest::keyClick(editor, Qt::Key_Return);
    // Exactly MaxTextLength characters must reach the node, so the text is neither refused as a
    // whole nor cut any shorter.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state.tvListing.item(1).text() == QString(MaxTextLength, QLatin1Char('x')); }, 2000));
}

TEST_F(MainWindowTest, TheSelectedListTakesShiftAndControlClicks)
{
    showActive();
    for (const char *text : {"a", "b", "c", "d"})
        state.lstSelected.addItem(QString::fromLatin1(text), 9999, 1);
    auto *list = child<QListView>("lstSelected");
    auto at = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    // The plain click selects "a", the Shift click extends the selection to "b", and the Ctrl
    // click adds "d" without dropping the others. Only "c" is left unselected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(3));

    // Alt+R presses Remove Selected. Three of the four entries go, and the one that remains shows
    // which rows the clicks had selected.
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.lstSelected.count() == 1; }, 2000));
    EXPECT_EQ(state.lstSelected.entry(0).text, QStringLiteral("c"));
}
