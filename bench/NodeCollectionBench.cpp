// The listing tree in the shown window, everything expanded: Add Item into a full tree against Add
// Item into a small one; Remove Selection of a category of 30,000 items, and its undo, against a
// QStandardItemModel removing and inserting the same rows in a shown QTreeView; '*' on a full listing against
// the same QTreeView expanding everything; a keystroke of Find against a plain loop; and a bare tree view
// drawing the longest texts against short ones.
#include "listing/Find.h"
#include "listing/ListingTree.h"
#include "model/TextLimit.h"
#include "ui/ListingTreeView.h"
#include "ui/NodeImages.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QUndoStack>

#include "BenchWindow.h"
#include "Paired.h"
#include "StandardItems.h"

namespace {
constexpr int itemsPerCategory = 31;
const QString itemText = QStringLiteral("an item of the listing");

// The top-level node, then categories each followed by their items, up to the given count.
void fill(NodeCollection &tree, int count, const QString &categoryText = QStringLiteral("category"),
          const QString &itemsText = itemText)
{
    Listing::addTopLevelNode(tree);
    int category = 1;
    while (tree.count() < count) {
        if ((tree.count() - 1) % (itemsPerCategory + 1) == 0)
            category = Listing::newCategoryNode(tree, categoryText).index();
        else
            Listing::newItemNode(tree, tree.item(category), itemsText);
    }
}

// A window showing a listing of count nodes, expanded with '*', with the first category selected.
struct ExpandedWindow : BenchWindow
{
    explicit ExpandedWindow(int count)
    {
        state.tvListing.replaceAll([&] { fill(state.tvListing, count); });
        expandAll();
        state.tvListing.item(2).setSelected(true);
        settle();
    }
};

void addItemWhenFull(benchmark::State &run)
{
    ExpandedWindow small(100), full(NodeCollection::MaxCount - 1);
    Paired::compare(
        run, [&] { full.click("cmdListing_1"); }, [&] { small.click("cmdListing_1"); },
        [&] {
            for (ExpandedWindow *window : {&full, &small}) {
                window->state.tvListing.remove(window->state.tvListing.count());
                window->state.tvListing.item(2).setSelected(true);
                BenchWindow::settle();
            }
        });
    run.counters["goal"] = 1.5;
    if (full.desktop.messagesShown() + small.desktop.messagesShown() > 0)
        run.SkipWithError("a message came up");
}
BENCHMARK(addItemWhenFull)->Iterations(200);

constexpr int bigCategory = 30000;

// The window measure's listing for these rows: a category of 30,000 items first, then categories of 31 up to one
// short of full, every text a string of its own numbered in the order shown, as a listing read from a file holds
// them. A text shared by every node would make removing and putting back the category free and make no strings.
struct BigCategoryListing
{
    BigCategoryListing()
    {
        for (int i = 0; i < bigCategory; ++i)
            bigItems.push_back(numbered(i));
    }
    static QString numbered(int item)
    {
        return QStringLiteral("an item of the listing, %1").arg(item, 5, 10, QLatin1Char('0'));
    }
    static QString categoryText(int category)
    {
        return QStringLiteral("Category %1").arg(category, 4, 10, QLatin1Char('0'));
    }

    void fill(NodeCollection &tree) const
    {
        Listing::addTopLevelNode(tree);
        Node &big = Listing::newCategoryNode(tree, categoryText(0));
        for (const QString &text : bigItems)
            Listing::newItemNode(tree, big, QString(text.constData(), text.size()));
        int categories = 1, category = 0, item = bigCategory;
        while (tree.count() < NodeCollection::MaxCount - 1) {
            if ((tree.count() - bigCategory - 2) % (itemsPerCategory + 1) == 0)
                category = Listing::newCategoryNode(tree, categoryText(categories++)).index();
            else
                Listing::newItemNode(tree, tree.item(category), numbered(item++));
        }
    }

    // What a Qt developer would write instead: the category as standard items, their texts shared with the
    // listing kept aside, as a baseline holding its listing in memory makes them.
    QList<QStandardItem *> bigCategoryRow() const
    {
        auto *category = new QStandardItem(categoryText(0));
        QList<QStandardItem *> items;
        for (const QString &text : bigItems)
            items.append(new QStandardItem(text));
        category->appendRows(items);
        return {category};
    }

    void fillStandard(QStandardItemModel &model, const NodeCollection &tree) const
    {
        auto *top = new QStandardItem(tree.item(1).text());
        model.appendRow(top);
        top->appendRow(bigCategoryRow());
        QStandardItem *category = nullptr;
        for (int i = bigCategory + 3; i <= tree.count(); ++i) {
            const Node &node = tree.item(i);
            auto *item = new QStandardItem(node.text());
            if (Listing::isItem(node))
                category->appendRow(item);
            else
                top->appendRow(category = item);
        }
    }

    std::vector<QString> bigItems;
};

void removeBigCategory(benchmark::State &run)
{
    const BigCategoryListing listing;
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    auto rebuild = [&] {
        tree.replaceAll([&] { listing.fill(tree); });
        window.expandAll();
        tree.item(2).setSelected(true);
        BenchWindow::settle();
    };
    rebuild();

    ListingTreeView &view = window.tree();
    QStandardItemModel model;
    listing.fillStandard(model, tree);
    StandardItems::FloorView floor(view, model);
    floor.expandAll();
    floor.show();
    // The category about to go is the current node, as in the window.
    const auto selectFirst = [&] {
        floor.setCurrentIndex(model.item(0)->child(0)->index());
        BenchWindow::settle();
    };
    selectFirst();

    Paired::compare(
        run, [&] { window.click("cmdListing_2"); },
        [&] {
            model.item(0)->removeRow(0);
            BenchWindow::settle();
        },
        [&] {
            if (tree.count() != NodeCollection::MaxCount - 2 - bigCategory)
                run.SkipWithError("Remove Selection did not remove the category");
            rebuild();
            model.item(0)->insertRow(0, listing.bigCategoryRow());
            floor.expand(model.item(0)->child(0)->index());
            selectFirst();
        });
    run.counters["goal"] = 1;
}
BENCHMARK(removeBigCategory)->Iterations(15);

// Undo of that removal, which puts the category back with its 30,000 items, expanded, against the standard items
// inserting the same rows into their shown view.
void undoRemoveBigCategory(benchmark::State &run)
{
    const BigCategoryListing listing;
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    tree.replaceAll([&] { listing.fill(tree); });
    window.expandAll();
    tree.item(2).setSelected(true);
    BenchWindow::settle();

    ListingTreeView &view = window.tree();
    QStandardItemModel model;
    listing.fillStandard(model, tree);
    StandardItems::FloorView floor(view, model);
    floor.expandAll();
    floor.show();
    floor.setCurrentIndex(model.item(0)->child(0)->index());
    BenchWindow::settle();
    auto removeBoth = [&] {
        window.click("cmdListing_2");
        model.item(0)->removeRow(0);
        BenchWindow::settle();
    };
    removeBoth();

    Paired::compare(
        run, [&] { window.trigger("mnuUndo"); },
        [&] {
            model.item(0)->insertRow(0, listing.bigCategoryRow());
            // Back as it was: expanded, and the current node.
            const QModelIndex category = model.item(0)->child(0)->index();
            floor.expand(category);
            floor.setCurrentIndex(category);
            BenchWindow::settle();
        },
        [&] {
            if (tree.count() != NodeCollection::MaxCount - 1 || !tree.item(2).isExpanded())
                run.SkipWithError("Undo did not bring the category back");
            removeBoth();
        });
    run.counters["goal"] = 1;
}
BENCHMARK(undoRemoveBigCategory)->Iterations(15);

// One keystroke in the find field over a full, expanded tree, for a text that no node holds, so that every node
// is looked at, against a plain loop doing the same comparison over the same texts.
void findKeystrokeInFullTree(benchmark::State &run)
{
    ExpandedWindow window(NodeCollection::MaxCount);
    window.trigger("mnuFind");
    auto *field = window.window.findChild<QLineEdit *>(QStringLiteral("findText"));
    std::vector<QString> texts;
    for (int i = 1; i <= window.state.tvListing.count(); ++i)
        texts.push_back(window.state.tvListing.item(i).text());
    int matches = 0;
    Paired::compare(
        run,
        [&] {
            QTest::keyClick(field, Qt::Key_Q);
            BenchWindow::settle();
        },
        [&] {
            const QString needle = Find::folded(QStringLiteral("q"));
            for (const QString &text : texts)
                matches += Find::contains(text, needle) ? 1 : 0;
        },
        [&] { field->clear(); });
    run.counters["goal"] = 1.5;
    benchmark::DoNotOptimize(matches);
}
BENCHMARK(findKeystrokeInFullTree)->Iterations(100);

// A needle of two thousand letters pasted into the find field over thousands of labels of four thousand accented
// letters, only the last of which holds it, until the window shows it found; against a plain loop looking for the
// needle in the same texts already folded. The window's longest time away from its events while it searches is
// its answer_ms.
void findPastedNeedleInLongLabels(benchmark::State &run)
{
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    const QString accents(4096, QChar(0xE9));
    const QString needle = QString(2047, QLatin1Char('e')) + QLatin1Char('z');
    tree.replaceAll([&] {
        Listing::addTopLevelNode(tree);
        Node &category = Listing::newCategoryNode(tree, accents);
        for (int i = 0; i < 8000; ++i)
            Listing::newItemNode(tree, category, accents);
        Listing::newItemNode(tree, category, QString(2047, QChar(0xC9)) + QStringLiteral("Zebra"));
    });
    Node &first = tree.item(1);
    const Node &match = tree.item(tree.count());
    first.setSelected(true);
    window.trigger("mnuFind");
    auto *field = window.window.findChild<QLineEdit *>(QStringLiteral("findText"));
    QApplication::clipboard()->setText(needle);
    const std::vector<QString> texts(static_cast<std::size_t>(tree.count()), Find::folded(accents));
    std::vector<double> answers;
    int matches = 0;
    Paired::compare(
        run,
        [&] {
            auto last = std::chrono::steady_clock::now();
            double longest = 0;
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            while (tree.selectedItem() != &match) {
                QCoreApplication::processEvents();
                const auto now = std::chrono::steady_clock::now();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
            }
            BenchWindow::settle();
            answers.push_back(std::max(
                longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last).count()));
        },
        [&] {
            for (const QString &text : texts)
                matches += text.contains(needle) ? 1 : 0;
        },
        [&] {
            field->clear();
            first.setSelected(true);
            BenchWindow::settle();
        });
    run.counters["answer_ms"] = Paired::median(answers);
    run.counters["goal"] = 100;
    benchmark::DoNotOptimize(matches);
}
BENCHMARK(findPastedNeedleInLongLabels)->Iterations(10);

// Ctrl+Z held down at 500 repeats a second for half a second over a full expanded tree, every repeat undoing
// the removal of a category of 31 items, which puts it back expanded; repeats that come due while the window is busy
// arrive together, as the display's queue would give them. Timed until the window is settled after the last, against
// the same half second of the window taking its events with no key held; lag_ms is the difference.
void heldUndoAtFiveHundredRepeatsASecond(benchmark::State &run)
{
    ExpandedWindow window(NodeCollection::MaxCount);
    for (int i = 0; i < 300; ++i) {
        window.state.tvListing.item(2).setSelected(true);
        window.click("cmdListing_2");
    }
    BenchWindow::settle();
    using Clock = std::chrono::steady_clock;
    constexpr auto every = std::chrono::milliseconds(2);
    constexpr int repeats = 250;
    auto holdFor = [&](bool pressing) {
        const Clock::time_point start = Clock::now();
        for (int sent = 0; sent < repeats;) {
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window.window;
            for (; sent < repeats && Clock::now() >= start + sent * every; ++sent) {
                if (pressing)
                    QTest::simulateEvent(focus, true, Qt::Key_Z, Qt::ControlModifier, {}, sent > 0);
            }
            QCoreApplication::processEvents();
        }
        if (pressing)
            QTest::simulateEvent(QApplication::focusWidget(), false, Qt::Key_Z, Qt::ControlModifier, {}, false);
        QTest::qWait(20);
        BenchWindow::settle();
    };
    QUndoStack &history = window.state.history.stack();
    std::vector<double> undone;
    Paired::compare(
        run, [&] { holdFor(true); }, [&] { holdFor(false); },
        [&] {
            undone.push_back(history.count() - history.index());
            history.setIndex(history.count());
            BenchWindow::settle();
        });
    run.counters["lag_ms"] = (run.counters["subject_us"] - run.counters["baseline_us"]) / 1000;
    run.counters["undone"] = Paired::median(undone);
    run.counters["goal"] = 100;
}
BENCHMARK(heldUndoAtFiveHundredRepeatsASecond)->Iterations(5);

// '*' on the top-level node of a full listing whose categories are folded, as the person expands everything.
void expandFullListing(benchmark::State &run)
{
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    ListingTreeView &view = window.tree();
    // A listing built afresh shows the top-level node expanded and every category folded.
    const auto refill = [&] {
        tree.replaceAll([&] { fill(tree, NodeCollection::MaxCount); });
        tree.item(2).ensureVisible();
        tree.item(1).setSelected(true);
        BenchWindow::settle();
    };
    refill();

    QStandardItemModel model;
    StandardItems::copyTree(model, tree);
    StandardItems::FloorView floor(view, model);
    floor.expand(model.index(0, 0));
    floor.show();
    BenchWindow::settle();

    Paired::compare(
        run,
        [&] {
            QTest::keyClick(&view, Qt::Key_Asterisk);
            BenchWindow::settle();
        },
        [&] {
            floor.expandAll();
            BenchWindow::settle();
        },
        [&] {
            if (!view.isExpanded(view.treeModel().indexOf(tree.item(tree.count()).parent())))
                run.SkipWithError("'*' did not expand the categories");
            refill();
            floor.collapseAll();
            floor.expand(model.index(0, 0));
            BenchWindow::settle();
        });
    // No slower than what a Qt developer would use instead, though the listing also fits its column to every label.
    run.counters["goal"] = 1;
}
BENCHMARK(expandFullListing)->Iterations(15);

// A bare tree view, for drawing alone.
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
