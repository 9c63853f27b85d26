#pragma once

#include "desktop/Printer.h"
#include "desktop/PrinterDialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

// The printer set-up dialog and the printer, both on one printer of the print system. They are built
// in a library of their own, libsorvix-print.so, loaded when Print, Print Preview or Print Setup first
// needs them: Qt's print support, loaded with the program, would make every start-up some 3% slower.
class PrintDevice
{
public:
    virtual ~PrintDevice() = default;
    virtual PrinterDialog &dialog() = 0;
    virtual Printer &printer() = 0;

    // The device of the library at path. A library that cannot be loaded gives a device with no
    // printer to print on, which says why wherever it is used; dialogs open over window.
    static std::unique_ptr<PrintDevice> load(const QString &path, const QPointer<QWidget> &window);
    // Where the program finds the library: in its own folder, as it is built and installed, or by
    // name, when the program is linked with it and has it loaded already.
    static QString libraryPath();
};
