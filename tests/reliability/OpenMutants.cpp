// Opens damaged copies of a listing, one after another, as Open reads them: every copy must end in a tree or
// in a numbered error, within a time limit, and (in the sanitizer build) within a heap limit per open. With a
// Jet reader named, the listing is one of the Windows program's, read through that reader in its sandbox,
// and no reader may be left once an open has ended.
//
//   reliability_open_mutants FIRST_SEED COUNT FOLDER [JET_READER]
//
// Prints "seed N" before each open (so that a crash names its file) and a summary line at the end; exits 2
// when an open outlives the time limit.
#include "files/ListingFiles.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"
#include "model/TextLimit.h"
#include "store/ListingTreeRows.h"
#include "support/JetListingWriter.h"
#include "support/Processes.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
                                                         void (*freeHook)(const volatile void *));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *pointer);
#endif

namespace {
constexpr auto timeLimit = std::chrono::seconds(10);
constexpr long long heapLimitBytes = 64ll << 20;

// Heap in use and its peak since the last reset, counted by the sanitizer's allocation hooks.
std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

#if defined(__SANITIZE_ADDRESS__)
void countMalloc(const volatile void *, size_t size)
{
    const long long now = heapInUse += static_cast<long long>(size);
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

void countFree(const volatile void *pointer)
{
    heapInUse -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
}
#endif

QByteArray baseListing(const QString &folder)
{
    NodeCollection tree;
    Listing::addTopLevelNode(tree).setText(QStringLiteral("Groceries"));
    std::mt19937 random(7);
    std::vector<int> categories;
    for (int c = 0; c < 30; ++c)
        categories.push_back(
            tree.add(Listing::topLevelKey, {}, QStringLiteral("category %1").arg(c), Listing::imageClosed).index());
    for (int i = 0; i < 400; ++i) {
        // Mostly short texts, a few long enough to spill onto overflow pages.
        const int length = i % 50 == 0 ? MaxTextLength : static_cast<int>(random() % 120) + 1;
        tree.add(categories[random() % categories.size()], {}, QString(length, QChar(u'a' + i % 26)),
                 Listing::imageLeaf);
    }
    const QString path = QDir(folder).filePath(QStringLiteral("base.MDB"));
    QFile::remove(path);
    ListingFiles().write(path, ListingTreeRows::rowsOf(tree));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Damage of the kinds disks, copies and hostile hands make, in a file of pages of that size.
QByteArray mutate(const QByteArray &base, std::mt19937_64 &random, qsizetype page)
{
    QByteArray bytes = base;
    const auto at = [&](qsizetype size) { return static_cast<qsizetype>(random() % static_cast<quint64>(size)); };
    static const char interesting[] = {0, 1, 0x7f, static_cast<char>(0x80), static_cast<char>(0xff), 2, 0x10};
    switch (random() % 8) {
    case 0:
    case 1: {
        const int changes = 1 + static_cast<int>(random() % 32);
        for (int i = 0; i < changes; ++i)
            bytes[at(bytes.size())] = static_cast<char>(random());
        break;
    }
    case 2: {
        // The header and the schema page, where one byte changes the most.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i)
            bytes[at(std::min<qsizetype>(bytes.size(), 8192))] = interesting[random() % sizeof interesting];
        break;
    }
    case 3:
        bytes.truncate(at(bytes.size()));
        break;
    case 4: {
        const qsizetype pages = bytes.size() / page;
        if (pages > 1)
            bytes.replace(at(pages) * page, page, base.mid(at(pages) * page, page));
        break;
    }
    case 5:
        bytes.insert(at(bytes.size()), QByteArray(1 + at(64), static_cast<char>(random())));
        break;
    case 6:
        bytes.remove(at(bytes.size()), 1 + at(64));
        break;
    default:
        if (page == 4096) {
            // Write-ahead log mode in the header, and a byte changed elsewhere.
            bytes[18] = bytes[19] = 2;
        } else {
            // A Jet file's maps and table definitions lie in its first pages, where libmdb looks first.
            for (int i = 0; i < 8; ++i)
                bytes[at(std::min<qsizetype>(bytes.size(), 6 * page))] = static_cast<char>(random());
        }
        bytes[at(bytes.size())] = static_cast<char>(random());
        break;
    }
    return bytes;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s FIRST_SEED COUNT FOLDER [JET_READER]\n", argv[0]);
        return 1;
    }
    const unsigned long long first = std::stoull(argv[1]);
    const unsigned long long count = std::stoull(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
#endif
    // The memory limit: past it the engine's allocations fail, which Open must turn into a message.
    sqlite3_hard_heap_limit64(heapLimitBytes);

    const bool jet = argc == 5;
    // A listing of the Windows program's size: 30 categories and 600 items.
    const QByteArray base = jet ? JetListingWriter::jet3(JetListingWriter::generated(30, 600)) : baseListing(folder);
    const qsizetype page = jet ? 2048 : 4096;
    const QString path = QDir(folder).filePath(QStringLiteral("damaged.MDB"));

    std::atomic<long long> openStarted{0};
    std::atomic<unsigned long long> current{0};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long long started = openStarted;
            const long long now = std::chrono::steady_clock::now().time_since_epoch().count();
            if (started && std::chrono::steady_clock::duration(now - started) > timeLimit) {
                std::printf("HANG seed %llu\n", current.load());
                std::fflush(stdout);
                ::_exit(2);
            }
        }
    });

    std::map<int, int> outcomes;
    long long maxPeak = 0, overLimit = 0, left = 0;
    double slowest = 0;
    ListingFiles files;
    if (jet)
        files.setJetReader(QString::fromLocal8Bit(argv[4]));
    for (unsigned long long seed = first; seed < first + count; ++seed) {
        std::mt19937_64 random(seed);
        const QByteArray damaged = mutate(base, random, page);
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(damaged);
        }
        std::printf("seed %llu\n", seed);
        std::fflush(stdout);
        current = seed;
        const long long before = heapInUse;
        heapPeak = before;
        const auto start = std::chrono::steady_clock::now();
        openStarted = start.time_since_epoch().count();
        int outcome = 0;
        try {
            const std::optional<ListingRows> contents = files.read(path);
            if (contents) {
                NodeCollection tree;
                ListingTreeRows::rebuild(tree, *contents);
            } else {
                outcome = -1;
            }
        } catch (const NumberedError &error) {
            outcome = error.number();
            // The engine's own wording, without a number of the program's: worth a look.
            if (outcome == ErrorNumber::EngineError)
                std::printf("engine error: %s\n", qPrintable(error.description()));
        }
        openStarted = 0;
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const long long peak = heapPeak - before;
        maxPeak = std::max(maxPeak, peak);
        overLimit += peak > heapLimitBytes ? 1 : 0;
        ++outcomes[outcome];
        left += static_cast<long long>(childrenOf(::getpid()).size());
    }
    finished = true;
    watchdog.join();

    std::printf("summary opened %llu slowest_ms %.1f max_heap_peak_KiB %lld over_64MiB %lld processes_left %lld "
                "outcomes",
                count, slowest * 1000, maxPeak / 1024, overLimit, left);
    for (const auto &[number, times] : outcomes)
        std::printf(" %d:%d", number, times);
    std::printf("\n");
    return 0;
}
