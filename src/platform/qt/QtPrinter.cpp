/*
 * Draws texts on the printer as they arrive, moving y_ down the page and starting a new page when
 * a line would not fit. The first text opens the document and endDoc() closes it. Each text is
 * laid out once in the current font, then placed line by line; one marked by keepNext_ waits in
 * kept_ until the next text shows whether both fit. A failure drops the document and throws a
 * NumberedError.
 */
#include "platform/qt/QtPrinter.h"

#include "platform/NumberedError.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPrintDialog>
#include <QTextLayout>

bool QtPrinter::isReady()
{
    if (!printer_.outputFileName().isEmpty())
        return true;
    return printer_.outputFormat() == QPrinter::NativeFormat && !printer_.printerName().isEmpty();
}

void QtPrinter::printLine(const QString &text)
{
    print(0, text);
}

void QtPrinter::printAtTab(int column, const QString &text)
{
    // Columns are measured in average character widths of the current font, so the same column
    // lies further right in a larger size.
    print(column * deviceFont().averageCharWidth, text);
}

void QtPrinter::setBold(bool bold)
{
    if (font_.bold() == bold)
        return;
    font_.setBold(bold);
    // The next deviceFont() call measures afresh; blocks already laid out keep their own line
    // height.
    deviceFont_.reset();
}

void QtPrinter::setFontSize(double points)
{
    if (font_.pointSizeF() == points)
        return;
    font_.setPointSizeF(points);
    deviceFont_.reset();
}

const QtPrinter::DeviceFont &QtPrinter::deviceFont()
{
    if (!deviceFont_) {
        const QFont font(font_, &printer_);
        const QFontMetricsF metrics(font, &printer_);
        deviceFont_ = DeviceFont{font, metrics.lineSpacing(), metrics.averageCharWidth()};
    }
    return *deviceFont_;
}

QtPrinter::Block QtPrinter::layOut(double x, const QString &text)
{
    const DeviceFont &font = deviceFont();
    Block block{std::make_unique<QTextLayout>(text, font.font, &printer_), x, font.lineSpacing};
    // At least one character wide, so a column at or past the right edge still gets a usable
    // width. page_ must be set by now, which is why print() starts the document before laying out.
    const double width = std::max(page_.width() - x, font.averageCharWidth);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    block.layout->setTextOption(option);
    // Keeps the glyphs shaped for the layout, so that drawing does not shape the text again.
    block.layout->setCacheEnabled(true);
    block.layout->beginLayout();
    for (QTextLine line = block.layout->createLine(); line.isValid(); line = block.layout->createLine()) {
        line.setLineWidth(width);
        // Lines stay at the origin because place() gives each its height, and they may fall on
        // different pages.
        line.setPosition({});
    }
    block.layout->endLayout();
    return block;
}

void QtPrinter::print(double x, const QString &text)
{
    if (!painter_)
        startDocument();
    Block block = layOut(x, text);
    if (std::exchange(keepNext_, false)) {
        kept_ = std::move(block);
        return;
    }
    if (kept_) {
        // The kept block needs room for itself and one line of the next: at 950 on a page 1000
        // high, with both 30 high, 1010 is too much and both move on. An empty kept text counts as
        // one line.
        if (y_ > 0 && y_ + std::max(kept_->height(), kept_->lineHeight) + block.lineHeight > page_.height())
            startPage();
        place(*kept_);
        kept_.reset();
    }
    place(block);
}

void QtPrinter::place(const Block &block)
{
    // An empty text has no line to draw but still takes one line's height.
    const int lines = std::max(block.layout->lineCount(), 1);
    for (int i = 0; i < lines; ++i) {
        // Without the y_ > 0 test, a line taller than the page would leave a blank page before it.
        if (y_ > 0 && y_ + block.lineHeight > page_.height())
            startPage();
        if (i < block.layout->lineCount()) {
            for (const QGlyphRun &run : block.layout->lineAt(i).glyphRuns())
                painter_->drawGlyphRun(QPointF(block.x, y_), run);
        }
        y_ += block.lineHeight;
    }
}

void QtPrinter::startDocument()
{
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_))
        fail(QStringLiteral("The printer could not start the document."));
    page_ = printer_.pageRect(QPrinter::DevicePixel);
    y_ = 0;
}

void QtPrinter::startPage()
{
    if (!printer_.newPage())
        fail(QStringLiteral("The printer could not start a new page."));
    y_ = 0;
}

void QtPrinter::endDoc()
{
    // A document without any text still prints, as one blank page.
    if (!painter_)
        startDocument();
    // No text followed the kept one, so it is printed by itself.
    if (kept_) {
        place(*kept_);
        kept_.reset();
    }
    const bool ended = painter_->end();
    painter_.reset();
    if (!ended)
        fail(QStringLiteral("The printer could not finish the document."));
}

void QtPrinter::fail(const QString &description)
{
    // A failed document is dropped whole; the next print starts a new one.
    if (painter_ && painter_->isActive())
        painter_->end();
    painter_.reset();
    kept_.reset();
    keepNext_ = false;
    throw NumberedError(ErrorNumber::PrinterError, description);
}

void QtPrinterDialog::showPrinter()
{
    QPrintDialog dialog(&printer_, window_.data());
    dialog.exec();
}
