// Opens listings made to cost a reader more than their trees, each in a fresh child process as Open reads it,
// and prints how far the child's peak resident size (VmHWM) grew over the read against the bound: what the rows
// read need, plus 64 MiB. Exits 1 when a read goes past the bound or a child gives no figure.
//
//   reliability_open_peaks FOLDER
//
// The child, "reliability_open_peaks --open PATH", prints the outcome (0 rows, -1 not a listing, else the error
// number), the growth and the rows' own size, in KiB, and what an error said.
#include "files/ListingFiles.h"
#include "model/NumberedError.h"
#include "support/CraftedListings.h"
#include "support/PeakMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {
constexpr long boundOverRowsKiB = 64 << 10;

int openInChild(const char *path)
{
    const long before = peakResidentKiB();
    int outcome = 0;
    long rowsKiB = 0;
    QString said;
    try {
        const std::optional<ListingRows> rows = ListingFiles().read(QString::fromLocal8Bit(path));
        outcome = rows ? 0 : -1;
        if (rows) {
            qint64 bytes = 0;
            for (const auto *table : {&rows->categories, &rows->items}) {
                for (const ListingRow &row : *table)
                    bytes += static_cast<qint64>(sizeof row) + 2 * row.text.size();
            }
            rowsKiB = static_cast<long>(bytes >> 10);
        }
    } catch (const NumberedError &error) {
        outcome = error.number();
        said = error.description();
    }
    std::printf("%d %ld %ld %s\n", outcome, peakResidentKiB() - before, rowsKiB, qPrintable(said));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return openInChild(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    QCoreApplication application(argc, argv);
    using CraftedListings::Padding;
    constexpr off_t padTo = off_t(511) << 20;
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> make;
    } cases[] = {
        {"small listing", CraftedListings::small},
        {"511 MiB sparse", [](const QString &p) { return CraftedListings::padded(p, padTo, Padding::Sparse); }},
        {"511 MiB zero-padded", [](const QString &p) { return CraftedListings::padded(p, padTo, Padding::Zeros); }},
        {"511 MiB junk-padded", [](const QString &p) { return CraftedListings::padded(p, padTo, Padding::Junk); }},
        {"40,000 tables", [](const QString &p) { return CraftedListings::manyTables(p, 40000); }},
        {"430 MB of over-long texts", [](const QString &p) { return CraftedListings::overlongTexts(p, 430000000); }},
        {"longest listing", CraftedListings::longest},
    };
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("crafted.MDB"));
    bool within = true;
    for (const auto &c : cases) {
        QFile::remove(path);
        if (!c.make(path)) {
            std::printf("%-26s could not be made\n", c.name);
            within = false;
            continue;
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
        child.waitForFinished(120000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() < 3) {
            std::printf("%-26s gave no figure\n", c.name);
            within = false;
            continue;
        }
        const long growth = figures[1].toLong(), rows = figures[2].toLong();
        const bool inBound = growth <= rows + boundOverRowsKiB;
        within = within && inBound;
        std::printf("%-26s %7.1f MiB file, outcome %5d: VmHWM grew %7.1f MiB; bound %7.1f MiB (rows %.1f + 64) %s\n",
                    c.name, static_cast<double>(QFileInfo(path).size()) / (1 << 20), figures[0].toInt(),
                    static_cast<double>(growth) / 1024, static_cast<double>(rows + boundOverRowsKiB) / 1024,
                    static_cast<double>(rows) / 1024, inBound ? "within" : "OVER");
        if (figures.size() > 3)
            std::printf("%28s%s\n", "", figures.mid(3).join(' ').constData());
        std::fflush(stdout);
    }
    QFile::remove(path);
    return within ? 0 : 1;
}
