// Saving and opening a full listing (the top-level node, 1,000 categories and items up to 32,767
// nodes), each against the same work done with plain SQLite calls in the same run.
#include "listing/ListingTree.h"
#include "platform/DbEngine.h"
#include "platform/Files.h"
#include "platform/TextLimit.h"
#include "platform/qt/ListingTreeView.h"
#include "platform/qt/NodeImages.h"
#include "store/ListingFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "Paired.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
void fill(NodeCollection &tree)
{
    Listing::addTopLevelNode(tree);
    std::vector<int> categories;
    for (int c = 0; c < 1000; ++c)
        categories.push_back(Listing::newCategoryNode(tree, QStringLiteral("category %1").arg(c)).index());
    for (int i = 0; tree.count() < NodeCollection::MaxCount; ++i)
        Listing::newItemNode(tree, tree.item(categories[static_cast<std::size_t>(i % 1000)]),
                             QStringLiteral("an item of the listing, %1").arg(i));
}

struct Listing32k
{
    Listing32k() { fill(tree); }
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    NodeCollection tree;
    QTemporaryDir folder;
};

void check(int rc, int expected = SQLITE_OK)
{
    if (rc != expected)
        throw std::runtime_error("sqlite failed");
}

// The same rows by plain SQLite calls: one transaction, the same pragmas, the same sync and rename.
void saveWithPlainSqlite(const NodeCollection &tree, const QString &temporary, const QString &target)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(temporary).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                          nullptr));
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=FULL; BEGIN;"
                       "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                       "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);",
                       nullptr, nullptr, nullptr));
    sqlite3_stmt *category = nullptr, *item = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO Category VALUES (?1, ?2, ?3)", -1, &category, nullptr));
    check(sqlite3_prepare_v2(db, "INSERT INTO Item VALUES (?1, ?2)", -1, &item, nullptr));
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &node = tree.item(i);
        const QByteArray text = node.text().toUtf8();
        sqlite3_stmt *insert = Listing::isItem(node) ? item : category;
        int column = 1;
        if (insert == category)
            sqlite3_bind_int(insert, column++, -1);
        sqlite3_bind_int(insert, column++, insert == category ? i : node.parent()->index());
        sqlite3_bind_text(insert, column, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(category);
    sqlite3_finalize(item);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    check(sqlite3_close(db));
    LocalFiles().replace(temporary, target);
}

void saveListing(benchmark::State &state)
{
    Listing32k listing;
    DbEngine engine;
    LocalFiles files;
    Paired::compare(
        state,
        [&] {
            ListingFile::write(engine, listing.path("save.tmp"), listing.tree);
            files.replace(listing.path("save.tmp"), listing.path("save.MDB"));
        },
        [&] { saveWithPlainSqlite(listing.tree, listing.path("floor.tmp"), listing.path("floor.MDB")); });
}
BENCHMARK(saveListing)->Iterations(15);

// The two reading queries stepped to the end by plain SQLite calls.
void readWithPlainSqlite(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr));
    std::size_t bytes = 0;
    for (const char *query : {"select * from Category order by Key", "select * from Item order by Cat"}) {
        sqlite3_stmt *rows = nullptr;
        check(sqlite3_prepare_v2(db, query, -1, &rows, nullptr));
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(rows);
            bytes += static_cast<std::size_t>(sqlite3_column_int(rows, columns - 2));
            bytes += std::strlen(reinterpret_cast<const char *>(sqlite3_column_text(rows, columns - 1)));
        }
        sqlite3_finalize(rows);
    }
    check(sqlite3_close(db));
    benchmark::DoNotOptimize(bytes);
}

void openListing(benchmark::State &state)
{
    Listing32k listing;
    DbEngine engine;
    const QString path = listing.path("open.MDB");
    ListingFile::write(engine, path, listing.tree);
    NodeCollection tree;
    NodeImages images;
    ListingTreeView view(tree, images);
    view.resize(400, 300);
    view.show();
    Paired::compare(
        state,
        [&] {
            const ListingFile::Contents contents = ListingFile::read(engine, path).value();
            tree.replaceAll([&] { ListingFile::rebuild(tree, contents); });
            tree.item(1).ensureVisible();
            QCoreApplication::processEvents();
        },
        [&] { readWithPlainSqlite(path); });
}
BENCHMARK(openListing)->Iterations(30);

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opens a listing in a process of its own and prints how far above the resident size before it
// Open took the peak.
void measureOpenPeak(const QString &path)
{
    DbEngine engine;
    NodeCollection tree;
    NodeImages images;
    ListingTreeView view(tree, images);
    const long before = residentKiB();
    const ListingFile::Contents contents = ListingFile::read(engine, path).value();
    tree.replaceAll([&] { ListingFile::rebuild(tree, contents); });
    QCoreApplication::processEvents();
    qint64 textBytes = 0;
    for (int i = 1; i <= tree.count(); ++i)
        textBytes += tree.item(i).text().toUtf8().size();
    std::printf("%ld %lld\n", peakKiB() - before, static_cast<long long>(textBytes));
}

void openPeakMemory(benchmark::State &state)
{
    Listing32k listing;
    DbEngine engine;
    const QString path = listing.path("peak.MDB");
    ListingFile::write(engine, path, listing.tree);
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-peak"), path});
        child.waitForFinished(60000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() == 2) {
            state.counters["peak_KiB"] = figures[0].toDouble();
            state.counters["texts_KiB"] = figures[1].toDouble() / 1024;
            state.counters["budget_KiB"] = 3 * figures[1].toDouble() / 1024 + 64 * 1024;
        }
    }
}
BENCHMARK(openPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    DbEngine engine;
    ListingFile::write(engine, path, written);
    state.counters["file_MiB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    Paired::compare(
        state,
        [&] {
            NodeCollection tree;
            const ListingFile::Contents contents = ListingFile::read(engine, path).value();
            tree.replaceAll([&] { ListingFile::rebuild(tree, contents); });
        },
        [&] { readWithPlainSqlite(path); });
}
BENCHMARK(openLongestListing)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

bool runOwnMode(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open-peak") == 0) {
        measureOpenPeak(QString::fromLocal8Bit(argv[2]));
        return true;
    }
    return false;
}
