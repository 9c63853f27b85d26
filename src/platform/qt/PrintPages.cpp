/*
 * Lays a document out into pages for one printer, in device pixels, and draws them one at a time.
 * The constructor does the layout in a fixed order: fonts, usable area, text blocks, pages, and
 * last the page numbers, which need the final count. Pages refer to lines of the stored blocks, so
 * drawing lays nothing out again.
 */
#include "platform/qt/PrintPages.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextOption>

namespace {
constexpr double minimumMarginMm = 15;
}

PrintPages::PrintPages(const PrintDocument &document, QPrinter &printer)
    : printer_(printer)
{
    for (const QFont &font : document.fonts) {
        const QFont deviceFont(font, &printer_);
        const QFontMetricsF metrics(deviceFont, &printer_);
        fonts_.push_back({deviceFont, metrics.lineSpacing(), metrics.averageCharWidth()});
    }
    // The painter's origin is the corner of the printable area; the paper is larger where the
    // printer cannot print to its edge.
    const QRectF printable = printer_.pageRect(QPrinter::DevicePixel);
    // Millimetres become inches, then dots: at 600 dots per inch, 15 / 25.4 * 600 is about 354
    // pixels.
    const double margin = minimumMarginMm / 25.4 * printer_.resolution();
    // The margin counts from the paper's edge; the intersection makes it wider where the printer
    // cannot reach that far.
    area_ = printer_.paperRect(QPrinter::DevicePixel)
                .adjusted(margin, margin, -margin, -margin)
                .intersected(printable)
                .translated(-printable.topLeft());
    bodyHeight_ = area_.height();
    // Keeps two lines free at the foot: the lower for the page number, the upper as a gap.
    if (document.pageNumberFont != PrintDocument::none)
        bodyHeight_ -= 2 * fonts_[static_cast<std::size_t>(document.pageNumberFont)].lineSpacing;

    blocks_.reserve(document.lines.size());
    for (const PrintDocument::Line &line : document.lines)
        blocks_.push_back(layOut(line, area_.width()));
    for (const PrintDocument::Line &line : document.continuedHeadings)
        continuedHeadings_.push_back(layOut(line, area_.width()));
    // Pages will hold pointers to these blocks, so both vectors must be complete by now and must
    // not grow afterwards.
    paginate(document);

    if (document.pageNumberFont == PrintDocument::none)
        return;
    const QString pageCount = QString::number(count());
    for (int page = 1; page <= count(); ++page) {
        const QString text = document.pageNumberFormat.arg(QString::number(page), pageCount);
        Block block = layOut({text, 0, document.pageNumberFont}, area_.width());
        // Centred only after layout, when the text's width is known: 40 pixels in an area of 500
        // start at 230.
        block.x = (area_.width() - block.layout->lineAt(0).naturalTextWidth()) / 2;
        pageNumbers_.push_back(std::move(block));
    }
}

PrintPages::Block PrintPages::layOut(const PrintDocument::Line &line, double width) const
{
    const DeviceFont &font = fonts_[static_cast<std::size_t>(line.font)];
    // Column 10 with an average width of 7.5 starts at 75 pixels.
    const double x = line.column * font.averageCharWidth;
    Block block{std::make_unique<QTextLayout>(line.text, font.font, &printer_), x, font.lineSpacing};
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    block.layout->setTextOption(option);
    // Keeps the glyphs shaped for the layout, so that drawing does not shape the text again.
    block.layout->setCacheEnabled(true);
    block.layout->beginLayout();
    for (QTextLine textLine = block.layout->createLine(); textLine.isValid(); textLine = block.layout->createLine()) {
        // A column at or past the right edge would leave no width, so at least one average
        // character's width is kept.
        textLine.setLineWidth(std::max(width - x, font.averageCharWidth));
        // Each line stays at the layout's origin, because place() decides its height on the page
        // and may put it on another page than the line before.
        textLine.setPosition({});
    }
    block.layout->endLayout();
    return block;
}

void PrintPages::paginate(const PrintDocument &document)
{
    // Even an empty document gets one page, and place() needs a page to add to.
    startPage(PrintDocument::none);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const PrintDocument::Line &line = document.lines[i];
        const Block &block = blocks_[i];
        // The block must fit together with the first line of the next. With a body of 100, y_ at
        // 70 and both 20 high, 110 is too much and a new page starts.
        if (line.keepWithNext && i + 1 < blocks_.size() && y_ > 0 &&
            y_ + block.height() + blocks_[i + 1].lineHeight > bodyHeight_)
            startPage(line.continuedHeading);
        place(block, line.continuedHeading);
    }
}

void PrintPages::place(const Block &block, int continuedHeading)
{
    if (block.lineCount() == 0) {
        // An empty line is only space: where it does not fit, it goes with the end of the page.
        if (y_ + block.lineHeight <= bodyHeight_)
            y_ += block.lineHeight;
        return;
    }
    for (int i = 0; i < block.lineCount(); ++i) {
        // Without y_ > 0, a line taller than the body would leave an empty page before it.
        if (y_ > 0 && y_ + block.lineHeight > bodyHeight_)
            startPage(continuedHeading);
        pages_.back().push_back({&block, i, y_});
        y_ += block.lineHeight;
    }
}

void PrintPages::startPage(int continuedHeading)
{
    pages_.emplace_back();
    y_ = 0;
    // Passing none keeps a heading that overflows its page from calling for itself again.
    if (continuedHeading != PrintDocument::none)
        place(continuedHeadings_[static_cast<std::size_t>(continuedHeading)], PrintDocument::none);
}

// Pages count from 0 here, though the printed numbers start at 1.
void PrintPages::draw(QPainter &painter, int page) const
{
    auto drawLine = [&](const Block &block, int line, double y) {
        // The glyph positions already include the way down to the baseline, so y is the top of the
        // line.
        for (const QGlyphRun &run : block.layout->lineAt(line).glyphRuns())
            painter.drawGlyphRun(area_.topLeft() + QPointF(block.x, y), run);
    };
    for (const Placed &placed : pages_[static_cast<std::size_t>(page)])
        drawLine(*placed.block, placed.line, placed.y);
    if (!pageNumbers_.empty()) {
        const Block &number = pageNumbers_[static_cast<std::size_t>(page)];
        drawLine(number, 0, area_.height() - number.lineHeight);
    }
}
