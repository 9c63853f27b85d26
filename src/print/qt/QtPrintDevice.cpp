// The printing library's one entry: the device the program loads it for (desktop/qt/PrintDevice.h).
#include "desktop/qt/PrintDevice.h"
#include "print/qt/PrinterChoice.h"
#include "print/qt/QtPrinter.h"

#include <QPrinter>

namespace {
class QtPrintDevice : public PrintDevice
{
public:
    explicit QtPrintDevice(const QPointer<QWidget> *window)
        : dialog_(qprinter_, *window)
        , printer_(qprinter_, window)
    {
        PrinterChoice::restore(qprinter_);
    }
    PrinterDialog &dialog() override { return dialog_; }
    Printer &printer() override { return printer_; }

private:
    // Made here, when printing is first asked for: a QPrinter asks the print system for its printers.
    QPrinter qprinter_;
    QtPrinterDialog dialog_;
    QtPrinter printer_;
};
} // namespace

extern "C" Q_DECL_EXPORT PrintDevice *sorvixNewPrintDevice(const QPointer<QWidget> *window)
{
    return new QtPrintDevice(window);
}
