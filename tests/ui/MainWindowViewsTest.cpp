// The window's views where they follow the state lazily or in bulk: the Selected List after a
// print walk and after Remove Selected, the tree after expanding everything from the keyboard
// and when an item arrives under an expanded category, and the tree's column as labels show.
#include "document/MainState.h"
#include "listing/ListingTree.h"
#include "store/ListingTreeRows.h"
#include "support/ScriptedDesktop.h"
#include "ui/CaptionButton.h"
#include "ui/ListingTreeView.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelection>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {
// Builds the window on a scripted desktop, so a test acts through the widgets and then compares
// what they show with the state behind them. Several helpers make their own EXPECT checks, so
// calling one is itself part of the test.
class MainWindowViewsTest : public testing::Test
{
protected:
    // Key presses, in-place editors and row geometry need a shown, active window. A fatal failure
    // here makes the test body be skipped.
    void SetUp() override
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A wrong name or type records a failure with the name and returns null. Callers use the
    // result directly, so the name must be the widget's object name.
    template<typename T>
    T *child(const char *name) const
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The entries go straight into the list, past the window's commands, so the event is applied
    // by hand, once for the whole batch, to let the commands' states follow.
    void fillSelected(const QStringList &texts)
    {
        for (const QString &text : texts)
            state.lstSelected.addItem(text, 2);
        state.commands.apply(CommandEvent::SelectedEntryAdded);
    }

    // The rows as the list holds them and as the view shows them, which must agree.
    QStringList selectedTexts() const
    {
        QStringList texts;
        for (int row = 0; row < state.lstSelected.count(); ++row)
            texts << state.lstSelected.entry(row).text;
        QAbstractItemModel *shown = list()->model();
        EXPECT_EQ(shown->rowCount(), state.lstSelected.count());
        // value() gives an empty string past the end, so a view with too many rows fails the
        // comparison instead of reading out of range.
        for (int row = 0; row < shown->rowCount(); ++row)
            EXPECT_EQ(shown->index(row, 0).data().toString(), texts.value(row));
        return texts;
    }

    // Returns the rows in ascending order as the state has them, checking row by row that the
    // view's selection agrees. Call it once the view has caught up, or a selection still on its
    // way counts as a mismatch.
    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < state.lstSelected.count(); ++row) {
            EXPECT_EQ(list()->selectionModel()->isRowSelected(row), state.lstSelected.isSelected(row)) << row;
            if (state.lstSelected.isSelected(row))
                rows.push_back(row);
        }
        return rows;
    }

    // Types the text over the node's label in its in-place editor, as the person does; true once the node has it.
    bool editInPlace(Node &node, const QString &text)
    {
        // F2 edits the view's current index, so the node is selected first to bring that index to
        // it.
        node.setSelected(true);
        QTest::keyClick(tree(), Qt::Key_F2);
        QLineEdit *editor = nullptr;
        // The editor of this node, not one that Add Item opened and a later command closed.
        if (!QTest::qWaitFor(
                [&] {
                    return (editor = qobject_cast<QLineEdit *>(tree()->indexWidget(tree()->currentIndex()))) != nullptr;
                },
                3000))
            return false;
        // With everything selected, the first typed character replaces the old label instead of
        // adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // qWaitFor handles events while it polls, so a commit delivered through the event loop
        // still counts. A label that has not changed within two seconds gives false.
        return QTest::qWaitFor([&] { return node.text() == text; }, 2000);
    }

    QListView *list() const { return child<QListView>("lstSelected"); }
    ListingTreeView *tree() const { return child<ListingTreeView>("tvListing"); }

    // The order of these members matters: the state is built on the desktop and the window on the
    // state. Destruction runs in reverse, so the window goes first.
    ScriptedDesktop desktop;
    MainState state{desktop};
    MainWindow window{state};
};
} // namespace

TEST_F(MainWindowViewsTest, AfterPrintTheLastEntryIsCurrentAndTheOnlyOneSelected)
{
    fillSelected({"a", "b", "c", "d"});
    QItemSelection picked;
    for (int row : {0, 2})
        picked.select(list()->model()->index(row, 0), list()->model()->index(row, 0));
    list()->selectionModel()->select(picked, QItemSelectionModel::Select);
    ASSERT_EQ(selectedRows(), (std::vector<int>{0, 2}));

    desktop.answerInput({});
    desktop.answerPrint();
    child<QAction>("mnuPrint")->trigger();
    EXPECT_EQ(desktop.documentsEnded(), 1);
    EXPECT_EQ(state.lstSelected.listIndex(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->currentIndex().row() == 3; }, 2000));
    EXPECT_EQ(selectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(selectedTexts(), (QStringList{"a", "b", "c", "d"}));
}

TEST_F(MainWindowViewsTest, RemoveSelectedTakesExactlyTheSelectedRunsAndKeepsTheCurrentEntry)
{
    fillSelected({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    state.lstSelected.setListIndex(5);
    // Lets the view take row 5 as current now; if it followed later, it could disturb the picks
    // made below.
    QApplication::processEvents();
    // Runs at the start, in the middle and at the end, picked in the view as the person does.
    QItemSelection picked;
    // Both ends of a pair are included, so {0, 1} is two rows and the four runs make six.
    for (auto [first, last] : {std::pair{0, 1}, {4, 4}, {6, 6}, {8, 9}})
        picked.select(list()->model()->index(first, 0), list()->model()->index(last, 0));
    // Clearing first drops row 5 in case becoming current had selected it. The current index stays
    // at 5, so the current entry is one that survives the removal.
    list()->selectionModel()->select(picked, QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(selectedRows(), (std::vector<int>{0, 1, 4, 6, 8, 9}));

    child<CaptionButton>("cmdSelected_1")->click();
    EXPECT_EQ(selectedTexts(), (QStringList{"c", "d", "f", "h"}));
    EXPECT_EQ(selectedRows(), std::vector<int>{});
    // The current entry was "f" at row 5. Rows 0, 1 and 4 went from above it, so it is now at 5 -
    // 3 = 2.
    EXPECT_EQ(state.lstSelected.listIndex(), 2);
    EXPECT_EQ(list()->currentIndex().row(), 2);

    // What is left can be picked and removed again.
    list()->selectionModel()->select(list()->model()->index(3, 0), QItemSelectionModel::Select);
    // Row 3 is "h" by now and nothing else is selected, so a single entry goes.
    child<CaptionButton>("cmdSelected_1")->click();
    EXPECT_EQ(selectedTexts(), (QStringList{"c", "d", "f"}));
}

TEST_F(MainWindowViewsTest, StarExpandsEveryCategoryAndTheListingStillEditsAndSaves)
{
    NodeCollection &nodes = state.tvListing;
    // These pointers are used after more nodes are added, so the collection must keep its nodes at
    // fixed addresses.
    std::vector<Node *> categories;
    for (int c = 0; c < 3; ++c) {
        categories.push_back(
            &nodes.add(Listing::topLevelKey, {}, QStringLiteral("category %1").arg(c), Listing::imageClosed));
        for (int i = 0; i < 2; ++i)
            nodes.add(categories.back()->index(), {}, QStringLiteral("item %1.%2").arg(c).arg(i), Listing::imageLeaf);
    }
    // One category more with nothing in it yet.
    categories.push_back(&nodes.add(Listing::topLevelKey, {}, QStringLiteral("empty"), Listing::imageClosed));
    // The asterisk key expands what lies under the current item, so the top-level node has to be
    // current for the whole tree to open.
    nodes.item(1).setSelected(true);
    QApplication::processEvents();

    QTest::keyClick(tree(), Qt::Key_Asterisk);
    const TreeModel &model = tree()->treeModel();
    EXPECT_TRUE(tree()->isExpanded(model.indexOf(&nodes.item(1))));
    for (Node *category : categories) {
        // A category counts as expanded just when it has children: the three filled ones must be
        // open and the empty one must not.
        EXPECT_EQ(tree()->isExpanded(model.indexOf(category)), !category->children().empty())
            << category->text().toStdString();
        for (Node *item : category->children())
            EXPECT_FALSE(tree()->isExpanded(model.indexOf(item)));
    }
    // The key must do nothing but expand; no item may land in the Selected List on the way.
    EXPECT_EQ(state.lstSelected.count(), 0);

    // The second category gets an item, which is then edited in place.
    categories[1]->setSelected(true);
    child<CaptionButton>("cmdListing_1")->click();
    // The collection counts from 1 and puts a new node last, so item(count()) is the one just
    // added.
    Node &added = nodes.item(nodes.count());
    ASSERT_EQ(added.parent(), categories[1]);
    QApplication::processEvents();
    // A row under a collapsed parent has no valid rectangle, so this shows that the new item was
    // laid out in the open category.
    EXPECT_TRUE(tree()->visualRect(model.indexOf(&added)).isValid());
    ASSERT_TRUE(editInPlace(added, QStringLiteral("Pears")));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("expanded.MDB"));
    // The path is scripted first because Save As asks for it while trigger() is still running.
    desktop.chooseFile(path);
    child<QAction>("mnuSaveAs")->trigger();
    EXPECT_TRUE(state.bSaved);
    const std::optional<ListingRows> saved = desktop.listingFiles().read(path);
    ASSERT_TRUE(saved.has_value());
    // The top-level node is not among the categories: three filled and one empty make 4. The items
    // are 3 * 2 from the setup plus the added one, 7.
    EXPECT_EQ(saved->categories.size(), 4u);
    ASSERT_EQ(saved->items.size(), 7u);
    // An item's row names its category by that category's index in the tree, so the match proves
    // the parent was saved as well as the text.
    EXPECT_TRUE(std::any_of(saved->items.begin(), saved->items.end(), [&](const ListingRow &row) {
        return row.text == QStringLiteral("Pears") && row.number == categories[1]->index();
    }));
}

TEST_F(MainWindowViewsTest, AddItemInAnExpandedTreeShowsTheNewItemInPlaceAndScrollsToIt)
{
    // Where the add starts from: the category's position under the top-level node, whether its
    // first item is selected instead of the category itself, and the scroll position beforehand.
    struct Case
    {
        int category;
        bool pickItem;
        int scroll; // -1: scrolled to the end
    };
    for (const Case &c : {Case{0, false, 0}, Case{20, true, 200}, Case{39, false, -1}, Case{39, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "category " << c.category << (c.pickItem ? ", its item" : ""));
        NodeCollection &nodes = state.tvListing;
        // Each case rebuilds the listing in the same window: 1 top-level node, 40 categories and
        // 400 items. References into the old tree end here, so the category is looked up again
        // below.
        nodes.replaceAll([&] {
            Listing::addTopLevelNode(nodes);
            for (int k = 0; k < 40; ++k) {
                Node &category = Listing::newCategoryNode(nodes, QStringLiteral("category %1").arg(k));
                for (int i = 0; i < 10; ++i)
                    Listing::newItemNode(nodes, category, QStringLiteral("item %1.%2").arg(k).arg(i));
            }
        });
        nodes.item(1).setSelected(true);
        QTest::keyClick(tree(), Qt::Key_Asterisk);
        Node &category = *nodes.roots().front()->children().at(static_cast<std::size_t>(c.category));
        (c.pickItem ? *category.children().front() : category).setSelected(true);
        QApplication::processEvents();
        QScrollBar *bar = tree()->verticalScrollBar();
        // Set after the events are handled, so that the maximum already counts the expanded rows
        // and a late scroll to the selected node cannot undo it.
        bar->setValue(c.scroll < 0 ? bar->maximum() : c.scroll);

        child<CaptionButton>("cmdListing_1")->click();
        QApplication::processEvents();
        const Node &added = nodes.item(nodes.count());
        // With an item selected, the new one becomes its sibling, not its child, so both kinds of
        // case expect the category as parent.
        ASSERT_EQ(added.parent(), &category);
        EXPECT_TRUE(category.isExpanded());

        // Every row shown, top to bottom, is the tree's next node in order.
        std::vector<const Node *> order, pending{nodes.roots().front()};
        while (!pending.empty()) {
            const Node *node = pending.back();
            pending.pop_back();
            order.push_back(node);
            // Children go on the stack last to first, so the first is taken next and its whole
            // branch comes before its siblings. That gives the order of the rows on screen.
            pending.insert(pending.end(), node->children().rbegin(), node->children().rend());
        }
        QModelIndex row = tree()->treeModel().indexOf(order.front());
        for (const Node *node : order) {
            ASSERT_EQ(tree()->treeModel().nodeAt(row), node) << node->text().toStdString();
            // indexBelow steps through shown rows and turns invalid after the last. With 442 nodes
            // after the add, a missing row fails inside the loop and a surplus one fails just
            // after it.
            row = tree()->indexBelow(row);
        }
        EXPECT_FALSE(row.isValid());

        const QRect shown = tree()->visualRect(tree()->treeModel().indexOf(&added));
        EXPECT_TRUE(tree()->viewport()->rect().intersects(shown)) << shown.top();
        // The new item is the selected node, in its editor, ready to be named.
        EXPECT_EQ(nodes.selectedItem(), &added);
        EXPECT_EQ(tree()->currentIndex(), tree()->treeModel().indexOf(&added));
        auto *editor = qobject_cast<QLineEdit *>(tree()->indexWidget(tree()->currentIndex()));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText(), Listing::placeholderText);
        // Ends the edit before the next case replaces the nodes, among them the one being edited.
        tree()->commitEdit();
    }
}

TEST_F(MainWindowViewsTest, TheTreesColumnFitsTheWidestShownLabelThroughOpenExpandEditAndAdd)
{
    NodeCollection written;
    Listing::addTopLevelNode(written);
    const QStringList categories = {"Toiletries", "Wavy AVA Tokyo: a category with a long name", "Fruit"};
    for (const QString &text : categories)
        Listing::newCategoryNode(written, text);
    const std::pair<int, QString> items[] = {
        {2, "Toothpaste"},
        {2, "Sunscreen, factor fifty, the one in the blue bottle that the whole family uses at the resort"},
        {3, QString::fromUtf8("日本語のラベル and Äpfel, e\u0301te\u0301")},
        {3, QString::fromUtf8("Яблоки, груши и Ελληνικά: Łódź, Ærø, «Tôt»")},
        {4, QString(300, QLatin1Char('W'))},
    };
    // Enough short rows that the long ones are out of view once everything is expanded.
    for (int i = 0; i < 15; ++i)
        Listing::newItemNode(written, written.item(2), QStringLiteral("soap %1").arg(i));
    for (const auto &[category, text] : items)
        Listing::newItemNode(written, written.item(category), text);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.MDB"));
    desktop.listingFiles().write(path, ListingTreeRows::rowsOf(written));

    // Every shown row's label fits the column, and the column is no wider than the widest of them.
    auto checkColumn = [this](const char *after) {
        SCOPED_TRACE(after);
        QApplication::processEvents();
        QStyleOptionViewItem option;
        option.initFrom(tree());
        option.widget = tree();
        option.font = tree()->font();
        option.decorationSize = tree()->iconSize();
        int widest = 0;
        for (QModelIndex row = tree()->model()->index(0, 0); row.isValid(); row = tree()->indexBelow(row)) {
            int depth = 0;
            for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
                ++depth;
            const int needed = tree()->itemDelegate()->sizeHint(option, row).width() + tree()->indentation() * depth;
            EXPECT_LE(needed, tree()->columnWidth(0)) << row.data().toString().toStdString();
            widest = std::max(widest, needed);
        }
        EXPECT_EQ(tree()->columnWidth(0), widest);
        const int beyond = tree()->columnWidth(0) - tree()->viewport()->width();
        EXPECT_EQ(tree()->horizontalScrollBar()->maximum(), std::max(beyond, 0));
    };

    desktop.chooseFile(path);
    child<QAction>("mnuOpenList")->trigger();
    ASSERT_EQ(state.tvListing.count(), written.count());
    checkColumn("Open");

    state.tvListing.item(1).setSelected(true);
    QTest::keyClick(tree(), Qt::Key_Asterisk);
    checkColumn("*");

    // Open numbers the nodes afresh.
    auto node = [this](const QString &text) -> Node & {
        for (int i = 1; i < state.tvListing.count(); ++i) {
            if (state.tvListing.item(i).text() == text)
                return state.tvListing.item(i);
        }
        return state.tvListing.item(state.tvListing.count());
    };
    Node &fruit = node(QStringLiteral("Fruit"));
    Node &wavy = node(categories[1]);
    ASSERT_TRUE(editInPlace(fruit, QString(400, QLatin1Char('M'))));
    checkColumn("an edit that lengthens a label");

    wavy.setSelected(true);
    child<CaptionButton>("cmdListing_1")->click();
    ASSERT_EQ(state.tvListing.item(state.tvListing.count()).parent(), &wavy);
    checkColumn("Add Item");

    // With the widest labels folded away or removed, the column narrows to what is left.
    int before = tree()->columnWidth(0);
    tree()->collapse(tree()->treeModel().indexOf(&fruit));
    checkColumn("collapse");
    EXPECT_LT(tree()->columnWidth(0), before);

    before = tree()->columnWidth(0);
    fruit.setSelected(true);
    child<CaptionButton>("cmdListing_2")->click();
    checkColumn("Remove Selection");
    EXPECT_LT(tree()->columnWidth(0), before);

    before = tree()->columnWidth(0);
    Node &sunscreen = node(items[1].second);
    ASSERT_TRUE(editInPlace(sunscreen, QStringLiteral("Sunscreen")));
    checkColumn("an edit that shortens the widest label");
    EXPECT_LT(tree()->columnWidth(0), before);
}

// A label that steers its own direction is shown and printed in the order it is kept in, its steering characters
// named, in the tree, the Selected List and the printed list; the label itself stays as it is.
TEST_F(MainWindowViewsTest, LabelsAreShownAndPrintedInTheOrderTheyAreKeptIn)
{
    // Obeyed, the override lays "exe.txt" out as "txt.exe".
    const QString kept = QChar(0x202E) + QStringLiteral("exe.txt");
    auto readsAsKept = [](const QString &shown) {
        QTextLayout layout(shown);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // Where each word's middle letter is drawn, inside its run where a place has one side only.
        return line.cursorToX(shown.indexOf(QStringLiteral("exe")) + 1) <
               line.cursorToX(shown.indexOf(QStringLiteral("txt")) + 1);
    };
    ASSERT_FALSE(readsAsKept(kept));

    // As a listing file may hold it.
    Node &category = Listing::newCategoryNode(state.tvListing, kept);
    state.lstSelected.addItem(kept, category.index());
    state.commands.apply(CommandEvent::SelectedEntryAdded);
    QApplication::processEvents();
    const QModelIndex shownNode = tree()->treeModel().indexOf(&category);
    EXPECT_TRUE(readsAsKept(shownNode.data(Qt::DisplayRole).toString()));
    EXPECT_TRUE(readsAsKept(list()->model()->index(0, 0).data(Qt::DisplayRole).toString()));
    EXPECT_EQ(category.text(), kept);
    EXPECT_EQ(shownNode.data(Qt::EditRole).toString(), kept);
    EXPECT_EQ(state.lstSelected.entry(0).text, kept);

    desktop.answerInput(kept);
    desktop.answerPrint();
    child<QAction>("mnuPrint")->trigger();
    int printed = 0;
    for (const ScriptedDesktop::PrintedLine &line : desktop.takePrinted()) {
        if (line.text.contains(QStringLiteral("exe.txt"))) {
            SCOPED_TRACE(line.text.toStdString());
            EXPECT_TRUE(readsAsKept(line.text));
            ++printed;
        }
    }
    // The subtitle, the category's heading and its entry.
    EXPECT_EQ(printed, 3);
}

// The window's tree, as the person sees it after '*' and a click on an item, draws each row exactly as the style
// would draw it with the view's own options: the same pixels as with Qt's plain delegate in its place.
TEST_F(MainWindowViewsTest, TheTreeDrawsItsRowsAsTheStyleWould)
{
    NodeCollection &nodes = state.tvListing;
    const QString labels[] = {QStringLiteral("Milk"), QString::fromUtf8("Äpfel und Birnen, Łódź"),
                              QString::fromUtf8("Ελληνικά Молоко"), QString::fromUtf8("🍎 Apfel"),
                              QString(60, QLatin1Char('W'))};
    for (const QString &category : {QStringLiteral("Dairy"), QString::fromUtf8("Gemüse")}) {
        Node &added = nodes.add(Listing::topLevelKey, {}, category, Listing::imageClosed);
        for (const QString &label : labels)
            nodes.add(added.index(), {}, label, Listing::imageLeaf);
    }
    nodes.item(1).setSelected(true);
    QApplication::processEvents();
    QTest::keyClick(tree(), Qt::Key_Asterisk);
    QApplication::processEvents();
    const QModelIndex clicked = tree()->treeModel().indexOf(&nodes.item(4));
    // On the item's label, near its start: the row is as wide as the widest label.
    const QRect row = tree()->visualRect(clicked);
    const QPoint onLabel(row.left() + 30, row.center().y());
    ASSERT_TRUE(tree()->viewport()->rect().contains(onLabel));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, onLabel);
    ASSERT_EQ(state.tvListing.selectedItem(), &nodes.item(4));

    const QImage ours = tree()->viewport()->grab().toImage();
    QAbstractItemDelegate *own = tree()->itemDelegate();
    QStyledItemDelegate plain;
    tree()->setItemDelegate(&plain);
    const QImage styles = tree()->viewport()->grab().toImage();
    tree()->setItemDelegate(own);
    EXPECT_EQ(ours, styles);
}
