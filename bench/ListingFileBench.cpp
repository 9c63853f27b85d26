// Saving and opening a listing from the shown window, through its real file dialog, each timed from the dialog's
// button to the settled window and against the same work done with plain SQLite calls in the same run, as the
// window measure's save, open and open-small rows time them; and the window's peak memory after opening and
// expanding the full listing against the idle window's, as its memory row. Open gives each side a process of its own,
// alternating them, as the measure does; Save leaves that out, both taking turns in one process, where the floor
// writes under the program's allocator thresholds. The measure's listing texts are numbered in the order shown,
// these in the order made, of the same lengths.
#include "files/Files.h"
#include "listing/ListingTree.h"
#include "model/TextLimit.h"
#include "store/ListingTreeRows.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchWindow.h"
#include "FullListing.h"
#include "OwnProcess.h"
#include "Paired.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
using FullListing::check;
using FullListing::fill;
using FullListing::saveWithPlainSqlite;

struct SizedListing
{
    explicit SizedListing(int nodes = NodeCollection::MaxCount) { fill(tree, nodes); }
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    NodeCollection tree;
    QTemporaryDir folder;
};

// Save from the File menu, onto the file the dialog picks.
void saveListing(benchmark::State &state)
{
    SizedListing listing;
    BenchWindow window;
    window.state.tvListing.replaceAll([&] { fill(window.state.tvListing); });
    window.desktop.chooseInDialog(listing.path("save.MDB"));
    // As after the person's last edit.
    window.state.bSaved = false;
    window.state.commands.apply(CommandEvent::EditingCommandCompleted);
    BenchWindow::settle();
    Paired::compareTimedWithin(
        state, [&] { return window.secondsOfCommand("mnuSave"); },
        [&] { saveWithPlainSqlite(listing.tree, listing.path("floor.tmp"), listing.path("floor.MDB")); });
    state.counters["goal"] = 1.05;
    if (window.desktop.messagesShown() > 0)
        state.SkipWithError("a message came up");
}
BENCHMARK(saveListing)->Iterations(15);

// The two reading queries stepped to the end by plain SQLite calls, every value looked at, with the connection
// settings of a reader of files from anywhere: the window measure's floor for Open.
void readWithPlainSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    std::size_t bytes = 0;
    for (const char *query : {"select * from Category order by Key", "select * from Item order by Cat"}) {
        sqlite3_stmt *rows = nullptr;
        check(sqlite3_prepare_v2(db, query, -1, &rows, nullptr));
        const int columns = sqlite3_column_count(rows);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(rows, c) == SQLITE_TEXT)
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(rows, c));
                else
                    bytes += static_cast<std::size_t>(sqlite3_column_int(rows, c) & 1);
            }
        }
        sqlite3_finalize(rows);
    }
    check(sqlite3_close(db));
    benchmark::DoNotOptimize(bytes);
}

void writeListing(const SizedListing &listing, const QString &path)
{
    ListingFiles().write(path, ListingTreeRows::rowsOf(listing.tree));
}

// In a process of its own, as the window measure's: eight opens from the File menu into the shown tree, each from a
// new listing and timed from the dialog's button, or eight reads of the file by plain SQLite; prints their median.
void openInOwnProcess(bool window, const QString &path, int nodes)
{
    std::vector<double> seconds;
    if (window) {
        BenchWindow shown;
        shown.desktop.chooseInDialog(path);
        for (int i = 0; i < 8; ++i)
            seconds.push_back(shown.secondsOfOpen());
        if (shown.desktop.messagesShown() > 0 || shown.state.tvListing.count() != nodes)
            return;
    } else {
        for (int i = 0; i < 8; ++i)
            seconds.push_back(Paired::secondsOf([&] { readWithPlainSqlite(path); }));
    }
    std::printf("%.9f\n", Paired::median(seconds));
}

// Open of a listing of that many nodes against its floor, each in a fresh process: in one process the reading
// queries ran in caches the window's open had just filled with its tree, and slower than on their own.
void timeOpen(benchmark::State &state, int nodes, double goal)
{
    SizedListing listing(nodes);
    const QString path = listing.path("open.MDB");
    writeListing(listing, path);
    const QString count = QString::number(nodes);
    OwnProcess::compare(state, {QStringLiteral("--open"), QStringLiteral("window"), path, count},
                        {QStringLiteral("--open"), QStringLiteral("floor"), path, count}, "the listing did not open");
    state.counters["goal"] = goal;
}

void openListing(benchmark::State &state)
{
    timeOpen(state, NodeCollection::MaxCount, 1.4);
}
BENCHMARK(openListing)->Iterations(9)->Unit(benchmark::kMillisecond);

// The fixed cost of an open: a listing of 1,024 nodes.
void openSmallListing(benchmark::State &state)
{
    timeOpen(state, 1024, 3.0);
}
BENCHMARK(openSmallListing)->Iterations(9)->Unit(benchmark::kMillisecond);

// In a process of its own: shows the window and, given a listing, opens it through the Open dialog and expands
// everything, or else shows the Open dialog and cancels it; prints the peak resident size.
void measurePeak(const QString &path)
{
    BenchWindow window;
    if (path.isEmpty())
        window.desktop.cancelInDialog();
    else
        window.desktop.chooseInDialog(path);
    window.trigger("mnuOpenList");
    if (!path.isEmpty())
        window.expandAll();
    std::printf("%ld\n", peakResidentKiB());
}

long childPeakKiB(const QStringList &arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(60000);
    bool ok = false;
    const long peak = child.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? peak : -1;
}

void openPeakMemory(benchmark::State &state)
{
    SizedListing listing;
    const QString path = listing.path("peak.MDB");
    writeListing(listing, path);
    std::vector<double> idle, opened, growth;
    for (auto _ : state) {
        idle.push_back(static_cast<double>(childPeakKiB({QStringLiteral("--peak")})));
        opened.push_back(static_cast<double>(childPeakKiB({QStringLiteral("--peak"), path})));
        growth.push_back(opened.back() - idle.back());
    }
    if (Paired::median(idle) <= 0 || Paired::median(opened) <= 0)
        state.SkipWithError("a child process gave no figure");
    state.counters["idle_KiB"] = Paired::median(idle);
    state.counters["opened_KiB"] = Paired::median(opened);
    state.counters["growth_KiB"] = Paired::median(growth);
    state.counters["goal_KiB"] = 8 * 1024;
}
BENCHMARK(openPeakMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

// Runs after the peak measurement, whose child process would otherwise start with this one's high-water mark.
// The largest listing the program can write: every node holding a text of the longest length, three bytes a
// unit, against the same rows stepped through by plain SQLite calls.
void openLongestListing(benchmark::State &state)
{
    NodeCollection written;
    Listing::addTopLevelNode(written).setText(QString(MaxTextLength, QChar(0x65E5)));
    std::vector<int> categories;
    for (int c = 0; c < 1000; ++c)
        categories.push_back(
            written.add(Listing::topLevelKey, {}, QString(MaxTextLength, QChar(0x65E5)), Listing::imageClosed).index());
    for (int i = 0; written.count() < NodeCollection::MaxCount; ++i)
        written.add(categories[static_cast<std::size_t>(i % 1000)], {}, QString(MaxTextLength, QChar(0x8A9E)),
                    Listing::imageLeaf);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("longest.MDB"));
    ListingFiles files;
    files.write(path, ListingTreeRows::rowsOf(written));
    state.counters["file_MiB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    Paired::compare(
        state,
        [&] {
            NodeCollection tree;
            const ListingRows contents = files.read(path).value();
            tree.replaceAll([&] { ListingTreeRows::rebuild(tree, contents); });
        },
        [&] { readWithPlainSqlite(path); });
}
BENCHMARK(openLongestListing)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

bool runOwnMode(int argc, char **argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--open") == 0) {
        openInOwnProcess(std::strcmp(argv[2], "window") == 0, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
        return true;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--peak") == 0) {
        measurePeak(argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());
        return true;
    }
    return false;
}
