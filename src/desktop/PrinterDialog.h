#pragma once

// The printer's dialogs. What the person picks in either is what the printer prints on, and is shown again
// the next time, also after the program starts again.
class PrinterDialog
{
public:
    virtual ~PrinterDialog() = default;
    // The printer set-up dialog; Cancel is no error.
    virtual void showPrinter() = 0;
    // The print dialog, before a document is printed: true when the person chose to print, false on Cancel.
    virtual bool showPrint() = 0;
};
