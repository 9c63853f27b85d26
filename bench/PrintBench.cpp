// Printing 10,000 entries in 100 categories to PDF from the window against drawing the same lines
// with plain QPainter calls, and putting 32,767 entries in print order against a plain std::sort of their keys.
#include "listing/ListingTree.h"
#include "platform/SortedListBox.h"
#include "print/PrintOrder.h"

#include <QCollator>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>

#include "BenchWindow.h"
#include "Paired.h"

#include <algorithm>

namespace {
QString entryText(int i)
{
    return QStringLiteral("entry number %1 of the selected list").arg(i);
}

// The floor: the same lines in the same fonts drawn one below the other with plain QPainter calls.
void drawWithPlainPainter(const std::vector<std::pair<QString, bool>> &lines, const QString &pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPainter painter(&printer);
    QFont regular, bold;
    regular.setPointSize(12);
    bold.setPointSize(12);
    bold.setBold(true);
    const double height = printer.pageRect(QPrinter::DevicePixel).height();
    const double step = QFontMetricsF(regular, &printer).lineSpacing();
    const double tab = 5 * QFontMetricsF(regular, &printer).averageCharWidth();
    double y = 0;
    for (const auto &[text, heading] : lines) {
        if (y + step > height) {
            printer.newPage();
            y = 0;
        }
        painter.setFont(heading ? bold : regular);
        painter.drawText(QPointF(heading ? 0 : tab, y + step), text);
        y += step;
    }
    painter.end();
}

// Print from the File menu of the shown window, with 10,000 entries in 100 categories on the
// Selected List, against drawing the same lines.
void printToPdf(benchmark::State &run)
{
    QTemporaryDir folder;
    BenchWindow window;
    window.desktop.printInto(folder.filePath(QStringLiteral("print.pdf")));
    window.desktop.typeText(QStringLiteral("for the benchmark"));
    MainState &state = window.state;
    for (int c = 0; c < 100; ++c)
        Listing::newCategoryNode(state.tvListing, QStringLiteral("Category %1").arg(c));
    for (int i = 0; i < 10000; ++i)
        state.lstSelected.addItem(entryText(i), 2 + (i * 37) % 100);
    state.commands.apply(CommandEvent::SelectedEntryAdded);
    BenchWindow::settle();

    std::vector<std::pair<QString, bool>> lines{{QStringLiteral("for the benchmark"), false}};
    for (int c = 0; c < 100; ++c) {
        lines.emplace_back(QStringLiteral("Category %1").arg(c), true);
        for (int i = c; i < 10000; i += 100)
            lines.emplace_back(entryText(i), false);
    }
    Paired::compare(
        run, [&] { window.trigger("mnuPrint"); },
        [&] {
            drawWithPlainPainter(lines, folder.filePath(QStringLiteral("floor.pdf")));
            BenchWindow::settle();
        });
    run.counters["goal"] = 1.2;
    if (window.desktop.messagesShown() > 0)
        run.SkipWithError("a message came up");
}
BENCHMARK(printToPdf)->Iterations(9);

std::vector<QString> keys32k(std::vector<ListBox::Entry> &entries)
{
    for (int i = 0; i < 32767; ++i)
        entries.push_back({entryText((i * 7919) % 32767), 2 + (i * 31) % 1000, 0, false});
    std::vector<QString> keys;
    for (const ListBox::Entry &entry : entries)
        keys.push_back(PrintOrder::printSortKey(entry));
    return keys;
}

// Filling the hidden sorted list and reading it in order, against std::sort of the same keys
// compared the same way, by the desktop's collator at each comparison.
void sortForPrint(benchmark::State &run)
{
    std::vector<ListBox::Entry> entries;
    const std::vector<QString> keys = keys32k(entries);
    Paired::compare(
        run,
        [&] {
            SortedListBox sorted;
            for (std::size_t i = 0; i < keys.size(); ++i)
                sorted.addItem(keys[i], entries[i].itemData, entries[i].flags);
            benchmark::DoNotOptimize(sorted.entry(0));
        },
        [&] {
            QCollator collator;
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            collator.setIgnorePunctuation(true);
            std::vector<QString> sorted = keys;
            std::sort(sorted.begin(), sorted.end(), collator);
            benchmark::DoNotOptimize(sorted.front());
        });
}
BENCHMARK(sortForPrint)->Iterations(21);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
