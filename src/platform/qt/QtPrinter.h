#pragma once

#include "platform/Printer.h"
#include "platform/PrinterDialog.h"

#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QWidget>

#include <memory>

// Prints on the QPrinter that the printer dialog set up, starting a page when the next line does not fit.
class QtPrinter : public Printer
{
public:
    explicit QtPrinter(QPrinter &printer)
        : printer_(printer)
    {}
    void setBold(bool bold) override { font_.setBold(bold); }
    void setFontSize(double points) override { font_.setPointSizeF(points); }
    void printLine(const QString &text) override;
    void printAtTab(int column, const QString &text) override;
    void endDoc() override;

private:
    void printAt(double x, const QString &text);

    QPrinter &printer_;
    std::unique_ptr<QPainter> painter_;
    QFont font_;
    double y_ = 0;
};

class QtPrinterDialog : public PrinterDialog
{
public:
    QtPrinterDialog(QPrinter &printer, const QPointer<QWidget> &window)
        : printer_(printer)
        , window_(window)
    {}
    void showPrinter() override;

private:
    QPrinter &printer_;
    const QPointer<QWidget> &window_;
};
