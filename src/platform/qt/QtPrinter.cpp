#include "platform/qt/QtPrinter.h"

#include "platform/NumberedError.h"

#include <QFontMetricsF>
#include <QPrintDialog>

namespace {
constexpr int printerError = 482;
}

void QtPrinter::printLine(const QString &text)
{
    printAt(0, text);
}

void QtPrinter::printAtTab(int column, const QString &text)
{
    printAt(column * QFontMetricsF(font_, &printer_).averageCharWidth(), text);
}

void QtPrinter::printAt(double x, const QString &text)
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&printer_)) {
            painter_.reset();
            throw NumberedError(printerError, QStringLiteral("Printer error"));
        }
        y_ = 0;
    }
    painter_->setFont(font_);
    const QFontMetricsF metrics(font_, &printer_);
    const double pageHeight = printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
    if (y_ > 0 && y_ + metrics.height() > pageHeight) {
        if (!printer_.newPage())
            throw NumberedError(printerError, QStringLiteral("Printer error"));
        y_ = 0;
    }
    painter_->drawText(QPointF(x, y_ + metrics.ascent()), text);
    y_ += metrics.lineSpacing();
}

void QtPrinter::endDoc()
{
    if (!painter_)
        return;
    const bool ended = painter_->end();
    painter_.reset();
    if (!ended)
        throw NumberedError(printerError, QStringLiteral("Printer error"));
}

void QtPrinterDialog::showPrinter()
{
    QPrintDialog dialog(&printer_, window_.data());
    dialog.exec();
}
