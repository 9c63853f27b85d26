// The listing tree with its view attached: adding a node into a full tree against a small one, and
// removing a category near the top against one plain pass over every node.
#include "listing/ListingTree.h"
#include "platform/qt/ListingTreeView.h"
#include "platform/qt/NodeImages.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {
constexpr int itemsPerCategory = 31;

// The top-level node, then categories each followed by their items, up to the given count.
void fill(NodeCollection &tree, int count)
{
    Listing::addTopLevelNode(tree);
    int category = 1;
    while (tree.count() < count) {
        if ((tree.count() - 1) % (itemsPerCategory + 1) == 0)
            category = tree.add(Listing::topLevelKey, {}, QStringLiteral("category"), Listing::imageClosed).index();
        else
            tree.add(category, {}, QStringLiteral("an item of the listing"), Listing::imageLeaf);
    }
}

struct AttachedTree
{
    explicit AttachedTree(int count)
    {
        fill(tree, count);
        view.resize(400, 300);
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
    AttachedTree attached(static_cast<int>(state.range(0)));
    NodeCollection &tree = attached.tree;
    for (auto _ : state) {
        Node &added = tree.add(2, {}, QStringLiteral("new item"), Listing::imageLeaf);
        benchmark::DoNotOptimize(&added);
        state.PauseTiming();
        tree.remove(added.index());
        state.ResumeTiming();
    }
}
BENCHMARK(addOneNode)->Arg(100)->Arg(32766);

void removeCategoryNearTop(benchmark::State &state)
{
    AttachedTree attached(32766);
    NodeCollection &tree = attached.tree;
    for (auto _ : state) {
        const int before = tree.count();
        tree.remove(2);
        state.PauseTiming();
        const int removed = before - tree.count();
        const int category =
            tree.add(Listing::topLevelKey, {}, QStringLiteral("category"), Listing::imageClosed).index();
        for (int i = 1; i < removed; ++i)
            tree.add(category, {}, QStringLiteral("an item of the listing"), Listing::imageLeaf);
        state.ResumeTiming();
    }
}
BENCHMARK(removeCategoryNearTop);

// The floor for removal: one plain loop that touches every node once.
void touchEveryNode(benchmark::State &state)
{
    AttachedTree attached(32766);
    const NodeCollection &tree = attached.tree;
    for (auto _ : state) {
        qsizetype total = 0;
        for (int i = 1; i <= tree.count(); ++i)
            total += tree.item(i).text().size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(touchEveryNode);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
