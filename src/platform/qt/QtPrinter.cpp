#include "platform/qt/QtPrinter.h"

#include "platform/NumberedError.h"

#include <QFontMetricsF>
#include <QPrintDialog>
#include <QTextLayout>

namespace {
constexpr int printerError = 482;
}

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
    print(column * QFontMetricsF(font_, &printer_).averageCharWidth(), text);
}

double QtPrinter::pageHeight() const
{
    return printer_.pageRect(QPrinter::DevicePixel).height();
}

QtPrinter::Block QtPrinter::layOut(double x, const QString &text) const
{
    const QFontMetricsF metrics(font_, &printer_);
    Block block{font_, x, {}, metrics.lineSpacing(), metrics.ascent()};
    const double width = std::max(printer_.pageRect(QPrinter::DevicePixel).width() - x, metrics.averageCharWidth());
    QTextLayout layout(text, font_, &printer_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        block.lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (block.lines.isEmpty())
        block.lines << QString();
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
        if (y_ > 0 && y_ + kept_->height() + block.lineHeight > pageHeight())
            startPage();
        place(*kept_);
        kept_.reset();
    }
    place(block);
}

void QtPrinter::place(const Block &block)
{
    painter_->setFont(block.font);
    for (const QString &line : block.lines) {
        if (y_ > 0 && y_ + block.lineHeight > pageHeight()) {
            startPage();
            painter_->setFont(block.font);
        }
        painter_->drawText(QPointF(block.x, y_ + block.ascent), line);
        y_ += block.lineHeight;
    }
}

void QtPrinter::startDocument()
{
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_))
        fail(QStringLiteral("The printer could not start the document."));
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
    if (!painter_)
        startDocument();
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
    throw NumberedError(printerError, description);
}

void QtPrinterDialog::showPrinter()
{
    QPrintDialog dialog(&printer_, window_.data());
    dialog.exec();
}
