#pragma once

#include "platform/Printer.h"
#include "platform/PrinterDialog.h"

#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <optional>

// Prints on the QPrinter that the printer dialog set up, within the printer's margins: long texts
// wrap at their column, a page ends where the next line does not fit, and a line kept with the
// next one moves to a new page with it.
class QtPrinter : public Printer
{
public:
    explicit QtPrinter(QPrinter &printer)
        : printer_(printer)
    {}
    bool isReady() override;
    void keepWithNext() override { keepNext_ = true; }
    void setBold(bool bold) override;
    void setFontSize(double points) override;
    void printLine(const QString &text) override;
    void printAtTab(int column, const QString &text) override;
    void endDoc() override;

private:
    // A text laid out once at its column, in one or more printed lines, and drawn from that layout.
    struct Block
    {
        std::unique_ptr<QTextLayout> layout;
        double x = 0;
        double lineHeight = 0;
        double height() const { return lineHeight * layout->lineCount(); }
    };

    // The current font at the printer's resolution, with its measures, made once per change of font.
    struct DeviceFont
    {
        QFont font;
        double lineSpacing = 0;
        double averageCharWidth = 0;
    };
    const DeviceFont &deviceFont();

    void print(double x, const QString &text);
    Block layOut(double x, const QString &text);
    void place(const Block &block);
    void startDocument();
    void startPage();
    [[noreturn]] void fail(const QString &description);

    QPrinter &printer_;
    std::unique_ptr<QPainter> painter_;
    QFont font_;
    std::optional<DeviceFont> deviceFont_;
    // The printable area of the document being printed, in printer pixels.
    QRectF page_;
    double y_ = 0;
    bool keepNext_ = false;
    std::optional<Block> kept_;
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
