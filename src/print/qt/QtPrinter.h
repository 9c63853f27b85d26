#pragma once

#include "desktop/Printer.h"
#include "desktop/PrinterDialog.h"
#include "print/qt/PrintDocument.h"

#include <QFont>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <optional>

class PrintPages;

// Prints on the QPrinter that the printer dialog set up. The document is kept until it ends, then
// laid out in pages on the printer it goes to and printed as the printer is set: the chosen pages,
// in the chosen order, as many copies as asked for (made here where the printer cannot make them).
class QtPrinter : public Printer
{
public:
    // The preview opens over window, when there is one.
    explicit QtPrinter(QPrinter &printer, const QPointer<QWidget> *window = nullptr)
        : printer_(printer)
        , window_(window)
    {}
    QString outputFile() override;
    void keepWithNext() override { keepNext_ = true; }
    void setBold(bool bold) override;
    void setFontSize(double points) override;
    void setPageNumbers(const QString &format, double points) override;
    void setMinimumMargins(double millimetres) override { document_.minimumMarginMm = millimetres; }
    void setContinuedHeading(const QString &text) override;
    void setHangingIndent(int columns) override { hangingIndent_ = columns; }
    void printLine(const QString &text) override;
    void printAtTab(int column, const QString &text) override;
    void endDoc() override;
    void previewDoc() override;

private:
    int indexOf(const QFont &font);
    int currentFont();
    PrintDocument takeDocument();
    // The pages in the order printed on printer, copies included: each page once for a preview.
    static std::vector<int> pagesToPrint(const PrintPages &pages, const QPrinter &printer, bool preview);
    static void print(const PrintDocument &document, QPrinter &printer, bool preview);

    QPrinter &printer_;
    const QPointer<QWidget> *window_;
    PrintDocument document_;
    QFont font_;
    int fontIndex_ = PrintDocument::none;
    bool keepNext_ = false;
    int continuedHeading_ = PrintDocument::none;
    int hangingIndent_ = 0;
};

// Qt's print dialog on the printer. The dialog is made once and shown again: making it asks the print system for
// its printers, and building and pulling down its many widgets took some 20 ms a print. A new one is made when
// the old one could show other than what the printer is set to.
class QtPrinterDialog : public PrinterDialog
{
public:
    QtPrinterDialog(QPrinter &printer, const QPointer<QWidget> &window)
        : printer_(printer)
        , window_(window)
    {}
    ~QtPrinterDialog() override;
    QtPrinterDialog(const QtPrinterDialog &) = delete;
    QtPrinterDialog &operator=(const QtPrinterDialog &) = delete;
    void showPrinter() override;
    bool showPrint() override;

private:
    // What the dialog sets on the printer when it is accepted, as it was set then.
    struct Settings
    {
        QPrinter::OutputFormat format;
        QString printerName;
        QString file;
        QPageLayout page;
        int copies;
        bool collate;
        QPrinter::DuplexMode duplex;
        QPrinter::ColorMode colour;
        QPrinter::PageOrder order;
        QPrinter::PrintRange range;
        int fromPage;
        int toPage;
        bool operator==(const Settings &) const = default;
    };
    static Settings settingsOf(const QPrinter &printer);
    bool show();

    QPrinter &printer_;
    const QPointer<QWidget> &window_;
    // The dialog and what the printer took from it when it was last accepted; none until it is first shown,
    // and again after a Cancel, which may leave choices in the dialog that the printer never took.
    QPointer<QPrintDialog> dialog_;
    std::optional<Settings> accepted_;
};
