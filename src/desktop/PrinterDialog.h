#pragma once

// The printer set-up dialog. What the person picks there is what the printer prints on;
// Cancel is no error.
class PrinterDialog
{
public:
    virtual ~PrinterDialog() = default;
    virtual void showPrinter() = 0;
};
