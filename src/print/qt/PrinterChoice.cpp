/*
 * Remembers how a printer was set up, in the user's own settings, and puts that back on a QPrinter
 * later. Writing and reading share one group of keys, with enum choices stored as plain integers,
 * so a changed key or encoding must change on both sides. The destination is either a PDF file or
 * a named printer; the other is stored empty, which is how reading tells them apart. A number that
 * is missing or out of range leaves the printer's setting as it was.
 */
#include "print/qt/PrinterChoice.h"

#include <QDir>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace PrinterChoice {
namespace {
const QString group = QStringLiteral("Printer");
const QString nameKey = QStringLiteral("name");
const QString fileKey = QStringLiteral("outputFile");
const QString copiesKey = QStringLiteral("copies");
const QString collateKey = QStringLiteral("collate");
const QString duplexKey = QStringLiteral("duplex");
const QString colourKey = QStringLiteral("colorMode");
const QString pageSizeKey = QStringLiteral("pageSize");
const QString orientationKey = QStringLiteral("orientation");
// Bounds only what is read back: a stored 1000 is ignored, not cut to 999.
constexpr int mostCopies = 999;

QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sorvix"), QStringLiteral("sorvix"));
}

// A whole number from the settings within [least, most]; none for anything else.
std::optional<int> number(const QSettings &stored, const QString &key, int least, int most)
{
    // A failed conversion yields 0, which is a valid value for several of the enums, so only this
    // flag tells it from a real 0.
    bool ok = false;
    const int value = stored.value(key).toInt(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}
} // namespace

void keep(const QPrinter &printer)
{
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    const std::pair<const QString &, QVariant> chosen[] = {
        {nameKey, toFile ? QString() : printer.printerName()},
        {fileKey, toFile ? printer.outputFileName() : QString()},
        {copiesKey, printer.copyCount()},
        {collateKey, printer.collateCopies()},
        {duplexKey, static_cast<int>(printer.duplex())},
        {colourKey, static_cast<int>(printer.colorMode())},
        {pageSizeKey, static_cast<int>(printer.pageLayout().pageSize().id())},
        {orientationKey, static_cast<int>(printer.pageLayout().orientation())},
    };
    QSettings stored = settings();
    stored.beginGroup(group);
    // Most prints go where the last one went: the settings file is rewritten, and synced to the disk, only
    // when something changed. Values read back from the file are text.
    const bool unchanged = stored.childKeys().size() == static_cast<qsizetype>(std::size(chosen)) &&
                           std::all_of(std::begin(chosen), std::end(chosen), [&stored](const auto &choice) {
                               // A missing key also reads as empty text and would match an empty
                               // choice; the key count compared first rules that out.
                               return stored.value(choice.first).toString() == choice.second.toString();
                           });
    stored.endGroup();
    if (unchanged)
        return;
    // Done outside the group, because remove takes its key relative to the open one. Clearing
    // leftover keys lets the count match next time.
    stored.remove(group);
    stored.beginGroup(group);
    for (const auto &[key, value] : chosen)
        stored.setValue(key, value);
    stored.endGroup();
}

void restore(QPrinter &printer)
{
    QSettings stored = settings();
    stored.beginGroup(group);
    const QString file = stored.value(fileKey).toString();
    const QString name = stored.value(nameKey).toString();
    // A file wins over a name. A printer that is no longer installed is not selected.
    if (!file.isEmpty() && QDir::isAbsolutePath(file)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    } else if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name)) {
        printer.setPrinterName(name);
    }
    if (const auto copies = number(stored, copiesKey, 1, mostCopies))
        printer.setCopyCount(*copies);
    // Without this check a missing key would read as false and switch collation off.
    if (stored.contains(collateKey))
        printer.setCollateCopies(stored.value(collateKey).toBool());
    if (const auto duplex = number(stored, duplexKey, QPrinter::DuplexNone, QPrinter::DuplexShortSide))
        printer.setDuplex(static_cast<QPrinter::DuplexMode>(*duplex));
    if (const auto colour = number(stored, colourKey, QPrinter::GrayScale, QPrinter::Color))
        printer.setColorMode(static_cast<QPrinter::ColorMode>(*colour));
    // Only the size's id is stored, so a custom size has no dimensions to restore and is skipped.
    if (const auto size = number(stored, pageSizeKey, 0, QPageSize::LastPageSize); size && *size != QPageSize::Custom)
        printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(*size)));
    if (const auto orientation = number(stored, orientationKey, QPageLayout::Portrait, QPageLayout::Landscape))
        printer.setPageOrientation(static_cast<QPageLayout::Orientation>(*orientation));
    stored.endGroup();
}
} // namespace PrinterChoice
