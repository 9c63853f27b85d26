#include "print/qt/PrintPages.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextOption>

#include <utility>

namespace {
// Shaping moves glyphs by their kerning and joins some into ligatures; a text whose plain advances
// take at most this share of its line fits on it whatever shaping does.
constexpr double shareSureToFit = 0.8;
} // namespace

PrintPages::DeviceFont::DeviceFont(const QFont &font, QPaintDevice *device)
    : font(font, device)
    , metrics(this->font, device)
    , lineSpacing(metrics.lineSpacing())
    , ascent(metrics.ascent())
    , averageCharWidth(metrics.averageCharWidth())
{
    advances.fill(unmeasured);
}

double PrintPages::DeviceFont::advance(char16_t c) const
{
    // Measured when first met: a document uses few of the characters, and the font loads each glyph it measures.
    double &advance = advances[c];
    if (advance == unmeasured) {
        // Controls and the soft hyphen are not drawn as they stand; a character from another
        // font would change the line's height.
        const bool asItStands = QChar(c).isPrint() && c != u'\u00ad' && metrics.inFont(QChar(c));
        advance = asItStands ? metrics.horizontalAdvance(QChar(c)) : notAsItStands;
    }
    return advance;
}

bool PrintPages::DeviceFont::surelyFits(const QString &text, double width) const
{
    double total = 0;
    for (const QChar c : text) {
        if (c.unicode() >= advances.size())
            return false;
        const double advance = this->advance(c.unicode());
        if (advance == notAsItStands)
            return false;
        total += advance;
    }
    return total <= shareSureToFit * width;
}

PrintPages::PrintPages(const PrintDocument &document, QPrinter &printer)
    : printer_(printer)
{
    fonts_.reserve(document.fonts.size());
    for (const QFont &font : document.fonts)
        fonts_.emplace_back(font, &printer_);
    // The painter's origin is the corner of the printable area; the paper is larger where the
    // printer cannot print to its edge.
    const QRectF printable = printer_.pageRect(QPrinter::DevicePixel);
    const double margin = document.minimumMarginMm / 25.4 * printer_.resolution();
    area_ = printer_.paperRect(QPrinter::DevicePixel)
                .adjusted(margin, margin, -margin, -margin)
                .intersected(printable)
                .translated(-printable.topLeft());
    bodyHeight_ = area_.height();
    if (document.pageNumberFont != PrintDocument::none)
        bodyHeight_ -= 2 * fonts_[static_cast<std::size_t>(document.pageNumberFont)].lineSpacing;

    blocks_.reserve(document.lines.size());
    for (const PrintDocument::Line &line : document.lines)
        blocks_.push_back(layOut(line, area_.width()));
    for (const PrintDocument::Line &line : document.continuedHeadings)
        continuedHeadings_.push_back(layOut(line, area_.width()));
    paginate(document);

    if (document.pageNumberFont == PrintDocument::none)
        return;
    const QString pageCount = QString::number(count());
    for (int page = 1; page <= count(); ++page) {
        const QString text = document.pageNumberFormat.arg(QString::number(page), pageCount);
        Block block = layOut({text, 0, document.pageNumberFont}, area_.width());
        const double width = block.layout
                                 ? block.layout->lineAt(0).naturalTextWidth()
                                 : fonts_[static_cast<std::size_t>(block.font)].metrics.horizontalAdvance(text);
        block.x = (area_.width() - width) / 2;
        pageNumbers_.push_back(std::move(block));
    }
}

PrintPages::Block PrintPages::layOut(const PrintDocument::Line &line, double width) const
{
    const DeviceFont &font = fonts_[static_cast<std::size_t>(line.font)];
    const double x = line.column * font.averageCharWidth;
    const double lineWidth = std::max(width - x, font.averageCharWidth);
    Block block{line.text, nullptr, line.font, x, font.lineSpacing};
    if (font.surelyFits(line.text, lineWidth))
        return block;
    block.layout = std::make_unique<QTextLayout>(line.text, font.font, &printer_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    block.layout->setTextOption(option);
    // Keeps the glyphs shaped for the layout, so that drawing does not shape the text again.
    block.layout->setCacheEnabled(true);
    // The lines after the first stand further in, so that each reads as going on with the text above it.
    const double indent = std::min(line.hangingIndent * font.averageCharWidth, lineWidth - font.averageCharWidth);
    block.layout->beginLayout();
    for (QTextLine textLine = block.layout->createLine(); textLine.isValid(); textLine = block.layout->createLine()) {
        const bool first = textLine.lineNumber() == 0;
        textLine.setLineWidth(first ? lineWidth : lineWidth - indent);
        textLine.setPosition({first ? 0 : indent, 0});
    }
    block.layout->endLayout();
    return block;
}

void PrintPages::paginate(const PrintDocument &document)
{
    startPage(PrintDocument::none);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const PrintDocument::Line &line = document.lines[i];
        const Block &block = blocks_[i];
        if (line.keepWithNext && i + 1 < blocks_.size() && y_ > 0 &&
            y_ + block.height() + blocks_[i + 1].lineHeight > bodyHeight_)
            startPage(line.continuedHeading);
        place(block, line.continuedHeading);
    }
}

void PrintPages::place(const Block &block, int continuedHeading)
{
    for (int i = 0; i < block.lineCount(); ++i) {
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
    if (continuedHeading != PrintDocument::none)
        place(continuedHeadings_[static_cast<std::size_t>(continuedHeading)], PrintDocument::none);
}

void PrintPages::draw(QPainter &painter, int page) const
{
    int painterFont = PrintDocument::none;
    auto drawLine = [&](const Block &block, int line, double y) {
        const QPointF at = area_.topLeft() + QPointF(block.x, y);
        if (block.layout) {
            for (const QGlyphRun &run : block.layout->lineAt(line).glyphRuns())
                painter.drawGlyphRun(at, run);
            return;
        }
        const DeviceFont &font = fonts_[static_cast<std::size_t>(block.font)];
        if (std::exchange(painterFont, block.font) != block.font)
            painter.setFont(font.font);
        painter.drawText(at + QPointF(0, font.ascent), block.text);
    };
    for (const Placed &placed : pages_[static_cast<std::size_t>(page)])
        drawLine(*placed.block, placed.line, placed.y);
    if (!pageNumbers_.empty()) {
        const Block &number = pageNumbers_[static_cast<std::size_t>(page)];
        drawLine(number, 0, area_.height() - number.lineHeight);
    }
}
