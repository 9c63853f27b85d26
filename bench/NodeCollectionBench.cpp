// The listing tree in the shown window, everything expanded: Add Item into a full tree against Add
// Item into a small one; Remove Selection of a category of 30,000 items, and its undo, against a
// QStandardItemModel removing and inserting the same rows in a shown QTreeView, each once in a process of its own; '*'
// on a full listing against the same QTreeView expanding everything; a keystroke of Find against a plain loop; and a
// bare tree view drawing the longest texts against short ones.
#include "files/Files.h"
#include "listing/Find.h"
#include "listing/ListingTree.h"
#include "model/TextLimit.h"
#include "store/ListingTreeRows.h"
#include "ui/ListingTreeView.h"
#include "ui/NodeImages.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BenchWindow.h"
#include "FullListing.h"
#include "OwnProcess.h"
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

// The window measure's listings for Add Item, a category for every 32.767 nodes, expanded with '*', with the last
// item of the last category selected: the new item goes in beside it, at the end of what is shown.
struct AddItemWindow : BenchWindow
{
    explicit AddItemWindow(int count)
    {
        NodeCollection listing;
        FullListing::fill(listing, count);
        openWritten(listing);
        expandAll();
        selectLast();
    }
    void selectLast()
    {
        state.tvListing.item(1).children().back()->children().back()->setSelected(true);
        settle();
    }
};

void addItemWhenFull(benchmark::State &run)
{
    AddItemWindow small(100), full(NodeCollection::MaxCount - 1);
    Paired::compare(
        run, [&] { full.click("cmdListing_1"); }, [&] { small.click("cmdListing_1"); },
        [&] {
            for (AddItemWindow *window : {&full, &small}) {
                NodeCollection &tree = window->state.tvListing;
                if (tree.item(1).children().back()->children().back() != &tree.item(tree.count()))
                    run.SkipWithError("Add Item did not add the item beside the one selected");
                tree.remove(tree.count());
                window->selectLast();
            }
        });
    run.counters["goal"] = 1.5;
    if (full.desktop.messagesShown() + small.desktop.messagesShown() > 0)
        run.SkipWithError("a message came up");
}
BENCHMARK(addItemWhenFull)->Iterations(200);

constexpr int bigCategory = 30000;

// The window measure's listing for Remove Selection and its undo: a category of 30,000 items first, then categories
// of 31 up to one short of full, every text numbered in the order shown. Read from a file, every node holds a
// string of its own; a text shared by all would make removing and putting back the category free and make none.
struct BigCategoryListing
{
    struct Category
    {
        QString text;
        std::vector<QString> items;
    };

    BigCategoryListing()
    {
        int item = 0;
        const auto add = [&](int items) {
            categories.push_back({QStringLiteral("Category %1").arg(categories.size(), 4, 10, QLatin1Char('0')), {}});
            for (int i = 0; i < items; ++i)
                categories.back().items.push_back(
                    QStringLiteral("an item of the listing, %1").arg(item++, 5, 10, QLatin1Char('0')));
        };
        add(bigCategory);
        for (int nodes = bigCategory + 2; nodes < NodeCollection::MaxCount - 1; nodes += itemsPerCategory + 1)
            add(std::min(itemsPerCategory, NodeCollection::MaxCount - 2 - nodes));
    }

    void fill(NodeCollection &tree) const
    {
        Listing::addTopLevelNode(tree);
        for (const Category &category : categories) {
            const Node &node = Listing::newCategoryNode(tree, category.text);
            for (const QString &text : category.items)
                Listing::newItemNode(tree, node, text);
        }
    }

    // What a Qt developer would write instead: the category as standard items, their texts shared with the
    // listing held in memory, as the measure's floor makes them.
    QStandardItem *standardCategory(const Category &category) const
    {
        auto *node = new QStandardItem(category.text);
        QList<QStandardItem *> items;
        items.reserve(static_cast<qsizetype>(category.items.size()));
        for (const QString &text : category.items)
            items.append(new QStandardItem(text));
        node->appendRows(items);
        return node;
    }

    QStandardItem *fillStandard(QStandardItemModel &model) const
    {
        auto *top = new QStandardItem(QStringLiteral("My List"));
        for (const Category &category : categories)
            top->appendRow(standardCategory(category));
        model.appendRow(top);
        return top;
    }

    std::vector<Category> categories;
};

// Remove Selection, or its Undo, of the big category, once in a process of its own, as the window measure times it:
// the listing opened from its file and expanded with '*', the category selected, and for Undo removed untimed; the
// command timed to the settled window. Prints the seconds.
void bigCategoryInWindow(bool undo, const QString &path)
{
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    window.desktop.chooseFile(path);
    window.trigger("mnuOpenList");
    window.expandAll();
    tree.item(2).setSelected(true);
    BenchWindow::settle();
    if (undo)
        window.click("cmdListing_2");
    const double seconds = Paired::secondsOf([&] {
        if (undo)
            window.trigger("mnuUndo");
        else
            window.click("cmdListing_2");
    });
    const int expected = undo ? NodeCollection::MaxCount - 1 : NodeCollection::MaxCount - 2 - bigCategory;
    if (tree.count() != expected || window.desktop.messagesShown() > 0 || (undo && !tree.item(2).isExpanded()))
        return;
    std::printf("%.9f\n", seconds);
}

// Its floor, in a process of its own as the measure's: the same tree as standard items in a QTreeView of the
// listing view's size and font, shown on its own, expanded, the category current; QStandardItemModel removing the
// row, or for Undo (after removing it untimed) making the category's 30,000 items again and inserting the row,
// expanded and current. Done twice on a model and view made afresh, as the measure's floor is; prints the mean.
void bigCategoryFloor(bool undo, const QString &size, const QString &font)
{
    const BigCategoryListing listing;
    double total = 0;
    for (int round = 0; round < 2; ++round) {
        QStandardItemModel model;
        QStandardItem *top = listing.fillStandard(model);
        QTreeView view;
        view.setHeaderHidden(true);
        view.setUniformRowHeights(true);
        const QStringList sides = size.split(QLatin1Char('x'));
        view.resize(sides.value(0).toInt(), sides.value(1).toInt());
        QFont look;
        if (look.fromString(font))
            view.setFont(look);
        view.setModel(&model);
        view.expandAll();
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return;
        view.setCurrentIndex(top->child(0)->index());
        BenchWindow::settle();
        if (undo) {
            top->removeRow(0);
            BenchWindow::settle();
        }
        total += Paired::secondsOf([&] {
            if (undo) {
                QStandardItem *category = listing.standardCategory(listing.categories.front());
                top->insertRow(0, category);
                view.expand(category->index());
                view.setCurrentIndex(category->index());
            } else {
                top->removeRow(0);
            }
            BenchWindow::settle();
        });
        if (top->rowCount() != static_cast<int>(listing.categories.size()) - (undo ? 0 : 1))
            return;
    }
    std::printf("%.9f\n", total / 2);
}

// The window's command and its floor, each in a fresh process, as the measure times them. In one process the second
// removal finds its memory faulted in and its caches warm from the first, which the person's one removal after Open
// does not.
void timeBigCategory(benchmark::State &run, bool undo)
{
    const BigCategoryListing listing;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bigcat.MDB"));
    QString size, font;
    {
        NodeCollection tree;
        listing.fill(tree);
        ListingFiles().write(path, ListingTreeRows::rowsOf(tree));
        const BenchWindow window;
        size = QStringLiteral("%1x%2").arg(window.tree().width()).arg(window.tree().height());
        font = window.tree().font().toString();
    }
    const QString command = undo ? QStringLiteral("undo") : QStringLiteral("remove");
    OwnProcess::compare(run, {QStringLiteral("--big-category"), command, QStringLiteral("window"), path},
                        {QStringLiteral("--big-category"), command, QStringLiteral("floor"), size, font},
                        undo ? "Undo did not bring the category back" : "the category was not removed");
    run.counters["goal"] = 1;
}

void removeBigCategory(benchmark::State &run)
{
    timeBigCategory(run, false);
}
BENCHMARK(removeBigCategory)->Iterations(15)->Unit(benchmark::kMillisecond);

// Undo of that removal, which puts the category back with its 30,000 items, expanded.
void undoRemoveBigCategory(benchmark::State &run)
{
    timeBigCategory(run, true);
}
BENCHMARK(undoRemoveBigCategory)->Iterations(15)->Unit(benchmark::kMillisecond);

// The listing for the find keystroke: full, with only its last node shown holding a 'z' once folded ("Żubrówka").
void fillForFind(NodeCollection &listing)
{
    FullListing::fill(listing);
    listing.item(1).children().back()->children().back()->setText(QStringLiteral("\u017Bubr\u00F3wka"));
}

// In a process of its own, as the window measure's: five keys, each 'z' typed into the find field from the top-level
// node in sight until the last node is selected and in sight, over the listing opened from its file and expanded; or
// five plain loops over the same texts in shown order, each folded (NFKD, non-spacing marks dropped, case-folded) as
// it is compared, nothing beforehand. Prints the median. What it does not share with the measure: here the key takes
// about 2.7 ms on two CPUs where the program's own window takes 1.5 ms (its loop 6.6 against 5.8 ms), a ratio of
// 0.40 to the measure's 0.25; the program's style and settling before the key were tried and are
// not the cause, which is not known.
void findKeyInOwnProcess(bool window)
{
    NodeCollection listing;
    fillForFind(listing);
    std::vector<double> seconds;
    if (window) {
        BenchWindow shown;
        NodeCollection &tree = shown.state.tvListing;
        shown.openWritten(listing);
        shown.expandAll();
        const Node &last = *tree.item(1).children().back()->children().back();
        for (int i = 0; i < 5; ++i) {
            if (auto *field = shown.window.findChild<QLineEdit *>(QStringLiteral("findText")))
                field->clear();
            tree.item(1).setSelected(true);
            tree.item(1).ensureVisible();
            shown.trigger("mnuFind");
            // The field emptied and the tree scrolled back are painted before the key, as the measure has them.
            BenchWindow::settle();
            seconds.push_back(Paired::secondsOf([] {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
                BenchWindow::settle();
            }));
            if (tree.selectedItem() != &last)
                return;
        }
    } else {
        std::vector<QString> texts{listing.item(1).text()};
        for (const Node *category : listing.item(1).children()) {
            texts.push_back(category->text());
            for (const Node *item : category->children())
                texts.push_back(item->text());
        }
        for (int i = 0; i < 5; ++i) {
            std::size_t found = 0;
            seconds.push_back(Paired::secondsOf([&] {
                const QString needle = QStringLiteral("z").normalized(QString::NormalizationForm_KD).toCaseFolded();
                for (; found < texts.size(); ++found) {
                    QString folded = texts[found].normalized(QString::NormalizationForm_KD);
                    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
                    if (folded.toCaseFolded().contains(needle))
                        break;
                }
            }));
            if (found != texts.size() - 1)
                return;
        }
    }
    std::printf("%.9f\n", Paired::median(seconds));
}

// One keystroke in the find field over a full, expanded tree, against the plain loop, each side in fresh processes
// as the measure runs them: taking turns in one process, with the loop's thousands of strings made and freed between
// keys, the key read a third slower than in the program's own process.
void findKeystrokeInFullTree(benchmark::State &run)
{
    OwnProcess::compare(run, {QStringLiteral("--find-key"), QStringLiteral("window")},
                        {QStringLiteral("--find-key"), QStringLiteral("floor")}, "the key did not find the last node");
    run.counters["goal"] = 1.5;
}
BENCHMARK(findKeystrokeInFullTree)->Iterations(9)->Unit(benchmark::kMillisecond);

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

bool runOwnMode(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--find-key") == 0) {
        findKeyInOwnProcess(std::strcmp(argv[2], "window") == 0);
        return true;
    }
    if (argc < 5 || std::strcmp(argv[1], "--big-category") != 0)
        return false;
    const bool undo = std::strcmp(argv[2], "undo") == 0;
    if (std::strcmp(argv[3], "window") == 0)
        bigCategoryInWindow(undo, QString::fromLocal8Bit(argv[4]));
    else if (argc >= 6)
        bigCategoryFloor(undo, QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    return true;
}
