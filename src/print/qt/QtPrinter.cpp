#include "print/qt/QtPrinter.h"

#include "model/NumberedError.h"
#include "print/qt/PrintPages.h"
#include "print/qt/PrinterChoice.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrintPreviewDialog>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {
[[noreturn]] void fail(const QString &description)
{
    throw NumberedError(ErrorNumber::PrinterError, description);
}

// Qt's print dialog hands a typed page list to the spooler as well as to the printer; the pages
// are chosen here, and the spooler must not choose among them again.
void keepPageChoiceFromSpooler(QPrinter &printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return;
    // The key under which Qt's CUPS engine keeps the job options it passes to the spooler.
    constexpr auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    QPrintEngine *engine = printer.printEngine();
    QStringList options = engine->property(cupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == QLatin1String("page-ranges")) {
            options.remove(i, 2);
            engine->setProperty(cupsOptions, options);
            return;
        }
    }
}
} // namespace

QString QtPrinter::outputFile()
{
    return printer_.outputFileName();
}

void QtPrinter::setBold(bool bold)
{
    if (font_.bold() == bold)
        return;
    font_.setBold(bold);
    fontIndex_ = PrintDocument::none;
}

void QtPrinter::setFontSize(double points)
{
    if (font_.pointSizeF() == points)
        return;
    font_.setPointSizeF(points);
    fontIndex_ = PrintDocument::none;
}

int QtPrinter::indexOf(const QFont &font)
{
    std::vector<QFont> &fonts = document_.fonts;
    const auto index = static_cast<int>(std::find(fonts.begin(), fonts.end(), font) - fonts.begin());
    if (index == static_cast<int>(fonts.size()))
        fonts.push_back(font);
    return index;
}

int QtPrinter::currentFont()
{
    if (fontIndex_ == PrintDocument::none)
        fontIndex_ = indexOf(font_);
    return fontIndex_;
}

void QtPrinter::setPageNumbers(const QString &format, double points)
{
    QFont font;
    font.setPointSizeF(points);
    document_.pageNumberFont = indexOf(font);
    document_.pageNumberFormat = format;
}

void QtPrinter::setContinuedHeading(const QString &text)
{
    continuedHeading_ = PrintDocument::none;
    if (text.isEmpty())
        return;
    continuedHeading_ = static_cast<int>(document_.continuedHeadings.size());
    document_.continuedHeadings.push_back({text, 0, currentFont()});
}

void QtPrinter::printLine(const QString &text)
{
    printAtTab(0, text);
}

void QtPrinter::printAtTab(int column, const QString &text)
{
    document_.lines.push_back(
        {text, column, currentFont(), std::exchange(keepNext_, false), continuedHeading_, hangingIndent_});
}

PrintDocument QtPrinter::takeDocument()
{
    // The document is done with, printed or failed; the next one starts afresh.
    fontIndex_ = PrintDocument::none;
    keepNext_ = false;
    continuedHeading_ = PrintDocument::none;
    hangingIndent_ = 0;
    return std::exchange(document_, {});
}

void QtPrinter::endDoc()
{
    print(takeDocument(), printer_, false);
}

void QtPrinter::previewDoc()
{
    const PrintDocument document = takeDocument();
    QPrintPreviewDialog dialog(&printer_, window_ ? window_->data() : nullptr);
    std::optional<NumberedError> failure;
    // The preview draws its pages, and prints them when asked, through this one path; the printer
    // draws into pictures while it previews.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *printer) {
        try {
            print(document, *printer, printer->paintEngine()->type() == QPaintEngine::Picture);
        } catch (const NumberedError &error) {
            failure = error;
        }
    });
    dialog.exec();
    if (failure)
        throw *failure;
}

std::vector<int> QtPrinter::pagesToPrint(const PrintPages &pages, const QPrinter &printer, bool preview)
{
    if (preview) {
        std::vector<int> all(static_cast<std::size_t>(pages.count()));
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    const QPageRanges ranges = printer.pageRanges();
    const bool someOnly = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
    std::vector<int> chosen;
    for (int page = 0; page < pages.count(); ++page) {
        if (!someOnly || ranges.contains(page + 1))
            chosen.push_back(page);
    }
    if (chosen.empty()) {
        fail(QStringLiteral("None of the pages chosen to print (%1) is in the document, which has %2.")
                 .arg(ranges.toString(),
                      pages.count() == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages.count())));
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(chosen.begin(), chosen.end());
    // A printer that makes copies itself is told how many; for one that cannot, they are printed here.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
    std::vector<int> sequence;
    if (printer.collateCopies()) {
        for (int copy = 0; copy < copies; ++copy)
            sequence.insert(sequence.end(), chosen.begin(), chosen.end());
    } else {
        for (int page : chosen)
            sequence.insert(sequence.end(), static_cast<std::size_t>(copies), page);
    }
    return sequence;
}

void QtPrinter::print(const PrintDocument &document, QPrinter &printer, bool preview)
{
    const PrintPages pages(document, printer);
    const std::vector<int> sequence = pagesToPrint(pages, printer, preview);
    if (!preview)
        keepPageChoiceFromSpooler(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        fail(QStringLiteral("The printer could not start the document."));
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (i > 0 && !printer.newPage())
            fail(QStringLiteral("The printer could not start a new page."));
        pages.draw(painter, sequence[i]);
    }
    if (!painter.end())
        fail(QStringLiteral("The printer could not finish the document."));
}

QtPrinterDialog::~QtPrinterDialog()
{
    // Gone already when the window it opened over went first.
    delete dialog_;
}

QtPrinterDialog::Settings QtPrinterDialog::settingsOf(const QPrinter &printer)
{
    return {printer.outputFormat(), printer.printerName(),   printer.outputFileName(), printer.pageLayout(),
            printer.copyCount(),    printer.collateCopies(), printer.duplex(),         printer.colorMode(),
            printer.pageOrder(),    printer.printRange(),    printer.fromPage(),       printer.toPage()};
}

bool QtPrinterDialog::show()
{
    // The dialog reads the printer only when it is made; one the printer was set past since (a preview's own
    // print dialog, its page set-up) would put back what it showed last.
    if (dialog_ && (dialog_->parentWidget() != window_.data() || accepted_ != settingsOf(printer_))) {
        delete dialog_;
        accepted_.reset();
    }
    if (!dialog_) {
        dialog_ = new QPrintDialog(&printer_, window_.data());
        // This document has no selection and no current page to print.
        dialog_->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                            QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    }
    if (dialog_->exec() != QDialog::Accepted) {
        delete dialog_;
        accepted_.reset();
        return false;
    }
    accepted_ = settingsOf(printer_);
    PrinterChoice::keep(printer_);
    return true;
}

void QtPrinterDialog::showPrinter()
{
    show();
}

bool QtPrinterDialog::showPrint()
{
    return show();
}
