// Remove Selected from the shown window with every other of 10,000 entries selected, against
// building a QStringListModel of the 5,000 survivors into a QListView shown in the same place.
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
    QListView floor(view.parentWidget());
    floor.setGeometry(view.geometry());
    floor.setSelectionMode(QAbstractItemView::ExtendedSelection);
    floor.setUniformItemSizes(true);
    floor.show();

    std::vector<QString> texts;
    for (int i = 0; i < entries; ++i)
        texts.push_back(entryText(i));
    // The person's selection, made in the view: every other entry, the first one included.
    auto refill = [&] {
        window.state.lstSelected.clear();
        for (const QString &text : texts)
            window.state.lstSelected.addItem(text, 2);
        QItemSelection everySecond;
        for (int row = 0; row < entries; row += 2)
            everySecond.select(view.model()->index(row, 0), view.model()->index(row, 0));
        view.selectionModel()->select(everySecond, QItemSelectionModel::Select);
        view.scrollToBottom();
        floor.setModel(nullptr);
        BenchWindow::settle();
    };
    refill();
    std::unique_ptr<QStringListModel> survivors;
    Paired::compare(
        run, [&] { window.click("cmdSelected_1"); },
        [&] {
            QStringList kept;
            for (int i = 1; i < entries; i += 2)
                kept.append(texts[static_cast<std::size_t>(i)]);
            auto fresh = std::make_unique<QStringListModel>(kept);
            floor.setModel(fresh.get());
            survivors = std::move(fresh);
            BenchWindow::settle();
        },
        [&] {
            if (window.state.lstSelected.count() != entries / 2)
                run.SkipWithError("Remove Selected did not remove every selected entry");
            refill();
        });
    run.counters["goal"] = 2;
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
