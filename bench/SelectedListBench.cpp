// Remove Selected from the shown window with every other of 10,000 entries selected, against a
// QListView shown in the same place whose QStringListModel takes the 5,000 survivors, gathered from its
// own selection of the same entries.
#include "ui/ListBoxView.h"

#include "listing/ListingTree.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelection>
#include <QStringListModel>

#include "BenchWindow.h"
#include "Paired.h"

namespace {
constexpr int entries = 10000;

QString entryText(int i)
{
    return QStringLiteral("entry number %1 of the selected list").arg(i);
}

void removeEverySecond(benchmark::State &run)
{
    BenchWindow window;
    ListBoxView &view = window.list();
    QStringListModel floorModel;
    QListView floor(view.parentWidget());
    floor.setGeometry(view.geometry());
    floor.setSelectionMode(QAbstractItemView::ExtendedSelection);
    floor.setUniformItemSizes(true);
    floor.setModel(&floorModel);
    floor.show();

    QStringList texts;
    for (int i = 0; i < entries; ++i)
        texts.append(entryText(i));
    auto everySecond = [](const QAbstractItemModel &model) {
        QItemSelection rows;
        for (int row = 0; row < entries; row += 2)
            rows.select(model.index(row, 0), model.index(row, 0));
        return rows;
    };
    // The person's selection, made in each view: every other entry, the first one included.
    auto refill = [&] {
        window.state.lstSelected.clear();
        for (const QString &text : texts)
            window.state.lstSelected.addItem(text, 2);
        view.selectionModel()->select(everySecond(*view.model()), QItemSelectionModel::Select);
        view.scrollToBottom();
        floorModel.setStringList(texts);
        floor.selectionModel()->select(everySecond(floorModel), QItemSelectionModel::ClearAndSelect);
        floor.scrollToBottom();
        BenchWindow::settle();
    };
    refill();
    Paired::compare(
        run, [&] { window.click("cmdSelected_1"); },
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
            if (window.state.lstSelected.count() != entries / 2)
                run.SkipWithError("Remove Selected did not remove every selected entry");
            refill();
        });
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
