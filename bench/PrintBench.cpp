// Printing 10,000 entries in 100 categories to PDF from the window against drawing the same pages
// with plain QPainter calls, and putting 32,767 entries in print order against a plain std::sort of their keys.
#include "document/ProductNotice.h"
#include "listing/ListingTree.h"
#include "model/SortedListBox.h"
#include "print/PrintOrder.h"
#include "ui/Program.h"

#include <QCollator>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>

#include "BenchWindow.h"
#include "Paired.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
QString entryText(int i)
{
    return QStringLiteral("entry number %1 of the selected list").arg(i);
}

// Which of the 100 categories entry i is picked from; the categories are numbered from 2 in the tree.
int categoryOf(int i)
{
    return (i * 37) % 100;
}

// One printed line of the floor, with what the window's Print gives it: its font, its column, and
// for a heading that it starts the page where it and its first entry do not both fit.
struct FloorLine
{
    FloorLine(QString text, int font, bool atTab = false, bool heading = false, QString continued = {})
        : text(std::move(text))
        , font(font)
        , atTab(atTab)
        , heading(heading)
        , continued(std::move(continued))
    {}
    QString text;
    int font;
    bool atTab;
    bool heading;
    // What a page begun by this line starts with, when the line continues a group.
    QString continued;
};

enum FloorFont
{
    plainFont,
    titleFont,
    entryFont,
    headingFont,
    footerFont,
    pageNumberFont,
    floorFonts
};

// Print leaves the printer's font at 10 points, where the next document's first line starts.
QFont floorFont(FloorFont which)
{
    const double points[floorFonts] = {10, 18, 12, 12, 6, 6};
    QFont font;
    font.setPointSizeF(points[which]);
    font.setBold(which == titleFont || which == headingFont || which == footerFont);
    return font;
}

// The floor: the same lines in the same fonts, on the same paper at the same resolution as the program's
// printer, within 15 mm margins, with the continued headings and the "Page n of m" lines, drawn with plain
// QPainter calls once the pages are counted.
void drawWithPlainPainter(const std::vector<FloorLine> &lines, const QPrinter &like, const QString &pdf)
{
    QPrinter printer;
    printer.setResolution(like.resolution());
    printer.setPageLayout(like.pageLayout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    std::vector<QFont> fonts;
    std::vector<double> spacing, ascent;
    for (int f = 0; f < floorFonts; ++f) {
        fonts.push_back(floorFont(FloorFont(f)));
        const QFontMetricsF metrics(fonts.back(), &printer);
        spacing.push_back(metrics.lineSpacing());
        ascent.push_back(metrics.ascent());
    }
    const double tab = 5 * QFontMetricsF(fonts[entryFont], &printer).averageCharWidth();
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    const double margin = 15 / 25.4 * printer.resolution();
    const QRectF area = printer.paperRect(QPrinter::DevicePixel)
                            .adjusted(margin, margin, -margin, -margin)
                            .intersected(printable)
                            .translated(-printable.topLeft());
    const double body = area.height() - 2 * spacing[pageNumberFont];

    // A line on a page, at its top; a page's continued heading stands for the line it continues.
    struct Spot
    {
        std::size_t line;
        double y;
        bool continued;
    };
    std::vector<std::vector<Spot>> pages(1);
    double y = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FloorLine &line = lines[i];
        const double height = spacing[static_cast<std::size_t>(line.font)];
        const double next = line.heading ? spacing[static_cast<std::size_t>(lines[i + 1].font)] : 0;
        if (y > 0 && y + height + next > body) {
            pages.emplace_back();
            y = 0;
            if (!line.continued.isEmpty()) {
                pages.back().push_back({i, y, true});
                y += spacing[headingFont];
            }
        }
        pages.back().push_back({i, y, false});
        y += height;
    }

    QPainter painter(&printer);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        if (page > 0)
            printer.newPage();
        for (const Spot &spot : pages[page]) {
            const FloorLine &line = lines[spot.line];
            const auto font = static_cast<std::size_t>(spot.continued ? headingFont : line.font);
            painter.setFont(fonts[font]);
            painter.drawText(area.topLeft() + QPointF(line.atTab && !spot.continued ? tab : 0, spot.y + ascent[font]),
                             spot.continued ? line.continued : line.text);
        }
        const QString number = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size());
        painter.setFont(fonts[pageNumberFont]);
        const double width = QFontMetricsF(fonts[pageNumberFont], &printer).horizontalAdvance(number);
        painter.drawText(area.topLeft() + QPointF((area.width() - width) / 2,
                                                  area.height() - spacing[pageNumberFont] + ascent[pageNumberFont]),
                         number);
    }
    painter.end();
}

// What Print writes for the benchmark's list: the title, the subtitle, each category's heading and
// entries in print order, and the footer.
std::vector<FloorLine> floorLines(const QString &title, const QString &subtitle)
{
    std::vector<FloorLine> lines{{{}, plainFont}, {title, titleFont}, {subtitle, entryFont, true}, {{}, entryFont}};
    QCollator collator(QLocale(QLocale::English));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(true);
    std::vector<std::vector<QString>> categories(100);
    for (int i = 0; i < 10000; ++i)
        categories[static_cast<std::size_t>(categoryOf(i))].push_back(entryText(i));
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const QString heading = QStringLiteral("Category %1").arg(c);
        lines.emplace_back(QString(), headingFont);
        lines.emplace_back(heading, headingFont, false, true);
        std::vector<QString> &entries = categories[c];
        std::sort(entries.begin(), entries.end(), collator);
        for (const QString &entry : entries)
            lines.emplace_back(entry, entryFont, true, false, heading + QStringLiteral(" (continued)"));
    }
    lines.emplace_back(QString(), entryFont);
    lines.emplace_back(QStringLiteral("Created with 'Sorvix 32-1.0'  ") + ProductNotice::ownership, footerFont);
    return lines;
}

// Print from the File menu of the shown window, with 10,000 entries in 100 categories on the Selected List,
// against drawing the same lines. As in the window measure, Print Setup has chosen a PDF file in the program's
// own print dialog, and the person's wait is timed from OK in Print's dialog (the entries are put in print
// order after it) until the window has settled, the notice of the file included. What the measure has and
// this leaves out: the X display (benchmarks run offscreen), and a subtitle box answered by a person (here
// the text comes at once; the box is shown before the timed wait either way). The floor is stricter than the
// measure's: it draws the program's own pages, with their margins, continued headings and page numbers.
void printToPdf(benchmark::State &run)
{
    QTemporaryDir folder;
    BenchWindow window;
    const QPrinter &printer = window.desktop.printInto(folder.filePath(QStringLiteral("print.pdf")));
    const QString subtitle = QStringLiteral("for the benchmark");
    window.desktop.typeText(subtitle);
    MainState &state = window.state;
    for (int c = 0; c < 100; ++c)
        Listing::newCategoryNode(state.tvListing, QStringLiteral("Category %1").arg(c));
    for (int i = 0; i < 10000; ++i)
        state.lstSelected.addItem(entryText(i), 2 + categoryOf(i));
    state.commands.apply(CommandEvent::SelectedEntryAdded);
    BenchWindow::settle();

    const std::vector<FloorLine> lines = floorLines(state.tvListing.item(1).text(), subtitle);
    Paired::compareTimedWithin(
        run,
        [&] {
            window.trigger("mnuPrint");
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - window.desktop.answeredAt())
                .count();
        },
        [&] {
            // A plain program's allocator raises its thresholds to the PDF engine's page buffers after the
            // first page; here the benchmark's are those of the program, which Print raises.
            const LargeBlocksFromHeap plainProgram;
            drawWithPlainPainter(lines, printer, folder.filePath(QStringLiteral("floor.pdf")));
            BenchWindow::settle();
        });
    run.counters["goal"] = 1.1;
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
