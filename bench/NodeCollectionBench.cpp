// The listing tree with its view attached: adding a node into a full tree against adding one into
// a small tree, and removing a category near the top against one plain pass over every node.
#include "listing/ListingTree.h"
#include "platform/TextLimit.h"
#include "platform/qt/ListingTreeView.h"
#include "platform/qt/NodeImages.h"

#include "Paired.h"

#include <QCoreApplication>
#include <QScrollBar>

namespace {
constexpr int itemsPerCategory = 31;

// The top-level node, then categories each followed by their items, up to the given count.
void fill(NodeCollection &tree, int count, const QString &categoryText, const QString &itemText)
{
    Listing::addTopLevelNode(tree);
    int category = 1;
    while (tree.count() < count) {
        if ((tree.count() - 1) % (itemsPerCategory + 1) == 0)
            category = Listing::newCategoryNode(tree, categoryText).index();
        else
            Listing::newItemNode(tree, tree.item(category), itemText);
    }
}

struct AttachedTree
{
    explicit AttachedTree(int count, const QString &categoryText = QStringLiteral("category"),
                          const QString &itemText = QStringLiteral("an item of the listing"))
    {
        fill(tree, count, categoryText, itemText);
        view.resize(400, 300);
        view.show();
        tree.item(2).ensureVisible();
        tree.item(tree.count()).ensureVisible();
        QCoreApplication::processEvents();
    }
    NodeCollection tree;
    NodeImages images;
    ListingTreeView view{tree, images};
};

void addOneNode(benchmark::State &state)
{
    AttachedTree small(100), full(32766);
    Paired::compare(
        state, [&] { Listing::newItemNode(full.tree, full.tree.item(2), QStringLiteral("new item")); },
        [&] { Listing::newItemNode(small.tree, small.tree.item(2), QStringLiteral("new item")); },
        [&] {
            full.tree.remove(full.tree.count());
            small.tree.remove(small.tree.count());
        });
}
BENCHMARK(addOneNode)->Iterations(20000);

void removeCategoryNearTop(benchmark::State &state)
{
    AttachedTree attached(32766);
    NodeCollection &tree = attached.tree;
    int before = 0;
    qsizetype total = 0;
    Paired::compare(
        state,
        [&] {
            before = tree.count();
            tree.remove(2);
        },
        // The floor: one plain loop that touches every node once.
        [&] {
            for (int i = 1; i <= tree.count(); ++i)
                total += tree.item(i).text().size();
            benchmark::DoNotOptimize(total);
        },
        [&] {
            const int removed = before - tree.count();
            const int category = Listing::newCategoryNode(tree, QStringLiteral("category")).index();
            for (int i = 1; i < removed; ++i)
                Listing::newItemNode(tree, tree.item(category), QStringLiteral("an item of the listing"));
        });
}
BENCHMARK(removeCategoryNearTop)->Iterations(200);

// A full tree of the longest texts against one of short texts: a page scrolled and drawn, then one label
// edited and drawn, as the person scrolls and edits.
void scrollAndEditLongestTexts(benchmark::State &state)
{
    AttachedTree longest(NodeCollection::MaxCount, QString(MaxTextLength, QLatin1Char('W')),
                         QString(MaxTextLength, QLatin1Char('w')));
    AttachedTree shortTexts(NodeCollection::MaxCount);
    int step = 0;
    const auto scrollAndEdit = [&](AttachedTree &attached) {
        QScrollBar *bar = attached.view.verticalScrollBar();
        bar->setValue((step * bar->pageStep()) % bar->maximum());
        attached.view.viewport()->repaint();
        const QModelIndex current = attached.view.indexAt(QPoint(10, 10));
        attached.view.model()->setData(current, current.data().toString().left(MaxTextLength - 1) + QLatin1Char('!'));
        attached.view.viewport()->repaint();
        QCoreApplication::processEvents();
    };
    Paired::compare(
        state, [&] { scrollAndEdit(longest); }, [&] { scrollAndEdit(shortTexts); }, [&] { ++step; });
}
BENCHMARK(scrollAndEditLongestTexts)->Iterations(50);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
