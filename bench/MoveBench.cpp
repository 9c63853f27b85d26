// Moving, dragging, pasting and sorting in the shown window with everything expanded, each against what a person
// waits for in a comparable step: Move Down of an item in a full tree against Add Item in the same; a drop of a
// category of 30,000 items below another against standard items moving the same row in a shown, expanded
// QTreeView; Paste of 10,000 lines against standard items appending as many rows to a shown view; and Sort
// Items of 30,000 items against sorting their collation keys and the view's update.
#include "listing/ListingTree.h"
#include "listing/MoveCommands.h"
#include "ui/ListingTreeView.h"

#include <QClipboard>
#include <QCollator>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStandardItemModel>

#include "BenchWindow.h"
#include "Paired.h"
#include "StandardItems.h"

#include <algorithm>
#include <memory>
#include <numeric>

namespace {
constexpr int itemsPerCategory = 31;
const QString itemText = QStringLiteral("an item of the listing");

// The top-level node, then categories each followed by their items, up to the given count.
void fill(NodeCollection &tree, int count)
{
    Listing::addTopLevelNode(tree);
    int category = 1;
    while (tree.count() < count) {
        if ((tree.count() - 1) % (itemsPerCategory + 1) == 0)
            category = Listing::newCategoryNode(tree, QStringLiteral("category")).index();
        else
            Listing::newItemNode(tree, tree.item(category), itemText);
    }
}

struct ExpandedWindow : BenchWindow
{
    ExpandedWindow(int count, int selected)
        : selected_(selected)
    {
        state.tvListing.replaceAll([&] { fill(state.tvListing, count); });
        expandAll();
        reselect();
    }
    void reselect()
    {
        state.tvListing.item(selected_).setSelected(true);
        settle();
    }
    int selected_;
};

// The standard items' view, shown with everything expanded as the listing's view is.
void showExpanded(QTreeView &floor)
{
    floor.expandAll();
    floor.show();
    BenchWindow::settle();
}

void skipOnMessages(benchmark::State &run, const BenchWindow &window)
{
    if (window.desktop.messagesShown() > 0)
        run.SkipWithError("a message came up");
}

// An item in the middle of a full, expanded tree, one place down.
void moveDownInFullTree(benchmark::State &run)
{
    // Node 16,000 is an item with a sibling after it, about half way down.
    constexpr int middle = 16000;
    ExpandedWindow moving(NodeCollection::MaxCount - 1, middle), adding(NodeCollection::MaxCount - 1, 2);
    Paired::compare(
        run, [&] { moving.trigger("mnuMoveDown"); }, [&] { adding.click("cmdListing_1"); },
        [&] {
            if (!moving.state.tvListing.item(middle + 1).isSelected())
                run.SkipWithError("Move Down did not move the item");
            moving.trigger("mnuUndo");
            moving.reselect();
            adding.state.tvListing.remove(adding.state.tvListing.count());
            adding.reselect();
        });
    run.counters["goal"] = 1.5;
    skipOnMessages(run, moving);
    skipOnMessages(run, adding);
}
BENCHMARK(moveDownInFullTree)->Iterations(100);

constexpr int bigCategory = 30000;

// The top-level node, a category of 30,000 items, then small categories up to one short of full.
void fillWithBigCategory(NodeCollection &tree)
{
    Listing::addTopLevelNode(tree);
    Node &big = Listing::newCategoryNode(tree, QStringLiteral("the big category"));
    tree.insert(big.index(), 0, std::vector<QString>(bigCategory, itemText), Listing::imageLeaf);
    int category = 0;
    while (tree.count() < NodeCollection::MaxCount - 1) {
        if ((tree.count() - bigCategory - 2) % (itemsPerCategory + 1) == 0)
            category = Listing::newCategoryNode(tree, QStringLiteral("category")).index();
        else
            Listing::newItemNode(tree, tree.item(category), itemText);
    }
}

// The big category dropped below the second category, as the view hands a drop to its model.
void dropBigCategory(benchmark::State &run)
{
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    tree.replaceAll([&] { fillWithBigCategory(tree); });
    window.expandAll();
    tree.item(2).setSelected(true);
    BenchWindow::settle();
    TreeModel &model = window.tree().treeModel();

    QStandardItemModel standard;
    StandardItems::copyTree(standard, tree);
    StandardItems::FloorView floor(window.tree(), standard);
    showExpanded(floor);
    QStandardItem *standardTop = standard.item(0);

    Paired::compare(
        run,
        [&] {
            const QModelIndex top = model.index(0, 0);
            const std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0, top)}));
            model.dropMimeData(data.get(), Qt::MoveAction, 2, 0, top);
            BenchWindow::settle();
        },
        [&] {
            // Standard items move a row as a removal and an insertion; the moved row is shown expanded again.
            standardTop->insertRow(1, standardTop->takeRow(0));
            floor.expand(standardTop->child(1)->index());
            BenchWindow::settle();
        },
        [&] {
            if (tree.roots().front()->children()[1]->children().size() != bigCategory)
                run.SkipWithError("the drop did not move the category");
            window.trigger("mnuUndo");
            standardTop->insertRow(0, standardTop->takeRow(1));
            floor.expand(standardTop->child(0)->index());
            BenchWindow::settle();
        });
    run.counters["goal"] = 1;
    skipOnMessages(run, window);
}
BENCHMARK(dropBigCategory)->Iterations(15);

constexpr int pastedLines = 10000;

// Ten thousand lines from another program pasted onto a category of a small listing.
void pasteManyLines(benchmark::State &run)
{
    ExpandedWindow window(100, 2);
    QStringList lines;
    for (int i = 0; i < pastedLines; ++i)
        lines << QStringLiteral("pasted line %1").arg(i);
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));

    QStandardItemModel standard;
    StandardItems::copyTree(standard, window.state.tvListing);
    StandardItems::FloorView floor(window.tree(), standard);
    showExpanded(floor);
    QStandardItem *category = standard.item(0)->child(0);

    Paired::compare(
        run,
        [&] {
            window.trigger("mnuPaste");
            BenchWindow::settle();
        },
        [&] {
            for (const QString &line : std::as_const(lines))
                category->appendRow(new QStandardItem(line));
            BenchWindow::settle();
        },
        [&] {
            if (window.state.tvListing.count() != 100 + pastedLines)
                run.SkipWithError("Paste did not add the lines");
            window.state.tvListing.replaceAll([&] { fill(window.state.tvListing, 100); });
            window.state.history.startAfresh();
            window.expandAll();
            window.reselect();
            category->removeRows(itemsPerCategory, pastedLines);
            BenchWindow::settle();
        });
    run.counters["goal"] = 1.5;
    skipOnMessages(run, window);
}
BENCHMARK(pasteManyLines)->Iterations(20);

// Sort Items on a category of 30,000 items in no order, expanded.
void sortBigCategory(benchmark::State &run)
{
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    std::vector<QString> texts;
    QRandomGenerator random(26);
    for (int i = 0; i < bigCategory; ++i)
        texts.push_back(QStringLiteral("Item %1 of the listing").arg(random.bounded(1000000)));
    tree.replaceAll([&] {
        Listing::addTopLevelNode(tree);
        Node &big = Listing::newCategoryNode(tree, QStringLiteral("the big category"));
        tree.insert(big.index(), 0, texts, Listing::imageLeaf);
    });
    window.expandAll();
    tree.item(2).setSelected(true);
    BenchWindow::settle();

    QStandardItemModel standard;
    StandardItems::copyTree(standard, tree);
    StandardItems::FloorView floor(window.tree(), standard);
    showExpanded(floor);
    const QCollator collator = sortCollator();

    Paired::compare(
        run,
        [&] {
            window.trigger("mnuSortItems");
            BenchWindow::settle();
        },
        [&] {
            std::vector<QCollatorSortKey> keys;
            keys.reserve(texts.size());
            for (const QString &text : texts)
                keys.push_back(collator.sortKey(text));
            std::vector<int> order(texts.size());
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                return keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]) < 0;
            });
            benchmark::DoNotOptimize(order.data());
            Q_EMIT standard.layoutAboutToBeChanged();
            Q_EMIT standard.layoutChanged();
            BenchWindow::settle();
        },
        [&] {
            if (tree.item(3).text() == texts.front() && tree.item(4).text() == texts[1])
                run.SkipWithError("Sort Items did not sort");
            window.trigger("mnuUndo");
            BenchWindow::settle();
        });
    run.counters["goal"] = 1.5;
    skipOnMessages(run, window);
}
BENCHMARK(sortBigCategory)->Iterations(15);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
