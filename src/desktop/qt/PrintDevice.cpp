/*
 * Loads the printing library at run time and gets the print device from it. When that fails,
 * load() still returns a device, so callers need no null check: its dialogs show the reason, and
 * its printing calls throw it as a NumberedError. libraryPath() decides which file to load.
 */
#include "desktop/qt/PrintDevice.h"

#include "model/NumberedError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>

namespace {
constexpr char libraryName[] = "libsorvix-print.so";

// Stands in for the printing library when it is missing: nothing prints, and each use says why.
class MissingPrintDevice : public PrintDevice, PrinterDialog, Printer
{
public:
    MissingPrintDevice(const QString &reason, const QPointer<QWidget> &window)
        : reason_(reason)
        , window_(window)
    {}
    // The dialog and printer bases are private, so callers reach them only through these two
    // methods.
    PrinterDialog &dialog() override { return *this; }
    Printer &printer() override { return *this; }

    void showPrinter() override { QMessageBox::warning(window_, QCoreApplication::applicationName(), reason_); }
    // Answers as Cancel does, after showing the reason, so a caller that heeds it never starts a
    // document.
    bool showPrint() override
    {
        showPrinter();
        return false;
    }
    // Does not throw, unlike the other printer calls: empty is a valid answer.
    QString outputFile() override { return {}; }
    void keepWithNext() override { fail(); }
    void setBold(bool) override { fail(); }
    void setFontSize(double) override { fail(); }
    void setPageNumbers(const QString &, double) override { fail(); }
    void setMinimumMargins(double) override { fail(); }
    void setContinuedHeading(const QString &) override { fail(); }
    void setHangingIndent(int) override { fail(); }
    void printLine(const QString &) override { fail(); }
    void printAtTab(int, const QString &) override { fail(); }
    void endDoc() override { fail(); }
    void previewDoc() override { fail(); }

private:
    [[noreturn]] void fail() const { throw NumberedError(ErrorNumber::PrinterError, reason_); }

    QString reason_;
    // A reference to the caller's pointer, which must outlive this device; a window set or
    // destroyed later is seen here.
    const QPointer<QWidget> &window_;
};
} // namespace

std::unique_ptr<PrintDevice> PrintDevice::load(const QString &path, const QPointer<QWidget> &window)
{
    using Make = PrintDevice *(*)(const QPointer<QWidget> *);
    // The library stays loaded for the life of the program, as the device it makes does.
    QLibrary library(path);
    // resolve() loads the library first, and gives null both when that fails and when the function
    // is missing. The name and the signature in Make must match what the library exports.
    if (auto make = reinterpret_cast<Make>(library.resolve("sorvixNewPrintDevice")))
        return std::unique_ptr<PrintDevice>(make(&window));
    return std::make_unique<MissingPrintDevice>(
        QStringLiteral("Printing is not available: %1").arg(library.errorString()), window);
}

QString PrintDevice::libraryPath()
{
    // A bare name leaves the search to the system's loader.
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(libraryName);
    return QFileInfo::exists(beside) ? beside : QLatin1String(libraryName);
}
