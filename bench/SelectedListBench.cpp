// Remove Selected as the window measure times it, against a QListView shown apart with the Selected List's size
// and font, whose QStringListModel takes the 5,000 survivors gathered from its own selection of the same entries.
// Copy of 10,000 entries, against putting their text on the clipboard.
#include "ui/ListBoxView.h"

#include "listing/ListingTree.h"
#include "selected/SelectedList.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelection>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>

#include "BenchWindow.h"
#include "Paired.h"

namespace {
constexpr int entries = 10000;

QString entryText(int i)
{
    return QStringLiteral("entry number %1 of the selected list").arg(i);
}

// Every other row, the first one included, as control-clicks select them.
QItemSelection everySecond(const QAbstractItemModel &model)
{
    QItemSelection rows;
    for (int row = 0; row < model.rowCount(); row += 2)
        rows.select(model.index(row, 0), model.index(row, 0));
    return rows;
}

// The window measure's listing, 100 categories of 100 items, expanded with '*', and every item picked into the
// Selected List in the order shown, each pick a command of its own; then every other entry selected in the view.
// Timed from a press and release of Remove Selected to the settled window. The measure times the first Remove
// Selected of a fresh process; here it is repeated in one process, Undo (untimed) putting the entries back with
// their selection, so the code and data it meets are warmer than the measure's.
void removeEverySecond(benchmark::State &run)
{
    BenchWindow window;
    NodeCollection &tree = window.state.tvListing;
    tree.replaceAll([&tree] {
        Listing::addTopLevelNode(tree);
        int item = 0;
        for (int c = 0; c < 100; ++c) {
            const int category =
                Listing::newCategoryNode(tree, QStringLiteral("Category %1").arg(c, 4, 10, QLatin1Char('0'))).index();
            for (int i = 0; i < entries / 100; ++i)
                Listing::newItemNode(tree, tree.item(category),
                                     QStringLiteral("an item of the listing, %1").arg(item++, 5, 10, QLatin1Char('0')));
        }
    });
    window.expandAll();
    for (int node = 1; node <= tree.count(); ++node) {
        if (!Listing::isItem(tree.item(node)))
            continue;
        tree.item(node).setSelected(true);
        window.window.run(&addPickedItem);
    }
    BenchWindow::settle();
    ListBoxView &view = window.list();
    if (window.state.lstSelected.count() != entries) {
        run.SkipWithError("picking every item did not fill the Selected List");
        return;
    }
    auto *removeSelected = window.window.findChild<QPushButton *>(QStringLiteral("cmdSelected_1"));
    view.setFocus();
    view.selectionModel()->select(everySecond(*view.model()), QItemSelectionModel::ClearAndSelect);
    BenchWindow::settle();

    QStringList texts;
    for (int row = 0; row < entries; ++row)
        texts.append(view.model()->index(row, 0).data().toString());
    QStringListModel floorModel;
    QListView floor;
    floor.setSelectionMode(QAbstractItemView::ExtendedSelection);
    floor.setUniformItemSizes(true);
    floor.setFont(view.font());
    floor.resize(view.size());
    floor.setModel(&floorModel);
    floor.show();
    auto refillFloor = [&] {
        floorModel.setStringList(texts);
        floor.selectionModel()->select(everySecond(floorModel), QItemSelectionModel::ClearAndSelect);
        floor.scrollToBottom();
        BenchWindow::settle();
    };
    refillFloor();
    Paired::compare(
        run,
        [&] {
            QTest::mouseClick(removeSelected, Qt::LeftButton);
            BenchWindow::settle();
        },
        [&] {
            std::vector<char> selected(static_cast<std::size_t>(floorModel.rowCount()), 0);
            for (const QModelIndex &index : floor.selectionModel()->selectedIndexes())
                selected[static_cast<std::size_t>(index.row())] = 1;
            const QStringList all = floorModel.stringList();
            QStringList kept;
            kept.reserve(all.size());
            for (qsizetype row = 0; row < all.size(); ++row) {
                if (!selected[static_cast<std::size_t>(row)])
                    kept.append(all[row]);
            }
            floorModel.setStringList(kept);
            BenchWindow::settle();
        },
        [&] {
            if (window.state.lstSelected.count() != entries / 2 || floorModel.rowCount() != entries / 2)
                run.SkipWithError("Remove Selected did not remove every selected entry");
            window.trigger("mnuUndo");
            if (window.state.lstSelected.selectedRows().size() != entries / 2)
                run.SkipWithError("Undo did not put back the selected entries");
            refillFloor();
        });
    if (window.desktop.messagesShown() > 0)
        run.SkipWithError("a message came up");
    run.counters["goal"] = 1;
}
BENCHMARK(removeEverySecond)->Iterations(21);

// Copy of 10,000 entries picked from 50 categories, with the list focused in the shown window, against putting
// the same texts, joined in the order they were picked, on the clipboard.
void copyTenThousand(benchmark::State &run)
{
    BenchWindow window;
    constexpr int categories = 50;
    std::vector<int> numbers;
    for (int c = 0; c < categories; ++c)
        numbers.push_back(
            Listing::newCategoryNode(window.state.tvListing, QStringLiteral("category %1").arg(c)).index());
    QStringList texts;
    for (int i = 0; i < entries; ++i) {
        texts.append(entryText(i));
        window.state.lstSelected.addItem(texts.back(), numbers[static_cast<std::size_t>(i % categories)]);
    }
    window.list().setFocus();
    BenchWindow::settle();
    Paired::compare(
        run,
        [&] {
            window.trigger("mnuCopy");
            BenchWindow::settle();
        },
        [&] {
            QApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
            BenchWindow::settle();
        });
    window.trigger("mnuCopy");
    if (QApplication::clipboard()->text().count(QLatin1Char('\n')) != entries + 2 * categories - 1)
        run.SkipWithError("Copy did not copy every entry under its heading");
    run.counters["goal_ms"] = 20;
}
BENCHMARK(copyTenThousand)->Iterations(21);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
