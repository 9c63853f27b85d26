#pragma once

#include "desktop/Printer.h"
#include "desktop/PrinterDialog.h"
#include "print/qt/PrintDocument.h"

#include <QFont>
#include <QPointer>
#include <QPrinter>
#include <QWidget>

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

class QtPrinterDialog : public PrinterDialog
{
public:
    QtPrinterDialog(QPrinter &printer, const QPointer<QWidget> &window)
        : printer_(printer)
        , window_(window)
    {}
    void showPrinter() override;
    bool showPrint() override;

private:
    bool show();

    QPrinter &printer_;
    const QPointer<QWidget> &window_;
};
