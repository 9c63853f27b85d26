// The recovery copy of a full listing (32,767 nodes) in the shown window: what the window's thread pays to
// take it, against a plain loop copying the same texts, and the copy written whole to disk (taken, encoded,
// written, synced and renamed), against the same rows saved by plain SQLite calls. Then a change to the longest
// listing (every text as long as a text may be, a 256 MiB copy): the bytes it writes and the time until it is on
// the disk, against writing and syncing the changed text alone. Last, the window's longest stall after a label is
// edited, while its copy is taken, against the same time idle, as the window measure's recovery stall.
#include "app/Recovery.h"
#include "model/TextLimit.h"
#include "ui/ListingTreeView.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "BenchWindow.h"
#include "FullListing.h"
#include "Paired.h"

namespace {
// The shown window holding a full listing with unsaved changes, and the program's keeper of its copy.
struct UnsavedWindow
{
    explicit UnsavedWindow(bool longest = false)
    {
        NodeCollection &tree = window.state.tvListing;
        tree.replaceAll([&] {
            FullListing::fill(tree);
            for (int i = 1; longest && i <= tree.count(); ++i)
                tree.item(i).setText(QString(MaxTextLength, QChar(u'a' + i % 26)));
        });
        window.state.bSaved = false;
        window.state.commands.apply(CommandEvent::EditingCommandCompleted);
        BenchWindow::settle();
    }
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    BenchWindow window;
    Recovery recovery{window.state, folder.filePath(QStringLiteral("state/sorvix"))};
};

// What the window's thread does when the copy is due: the state is taken and handed to the worker. The
// baseline goes first in each pair, so that neither meets the worker still writing the copy before.
void recoveryCopyTaken(benchmark::State &state)
{
    UnsavedWindow unsaved;
    const NodeCollection &tree = unsaved.window.state.tvListing;
    std::vector<double> subjects, baselines, ratios;
    for (auto _ : state) {
        const double baseline = Paired::secondsOf([&] {
            std::vector<QString> texts;
            texts.reserve(static_cast<std::size_t>(tree.count()));
            for (int i = 1; i <= tree.count(); ++i)
                texts.push_back(tree.item(i).text());
            benchmark::DoNotOptimize(texts.data());
        });
        const double subject = Paired::secondsOf([&] { unsaved.recovery.keepNow(); });
        unsaved.recovery.waitForFiles();
        subjects.push_back(subject);
        baselines.push_back(baseline);
        ratios.push_back(subject / baseline);
    }
    Paired::report(state, subjects, baselines, ratios);
    state.counters["goal_us"] = 4000;
    if (unsaved.window.desktop.messagesShown() > 0)
        state.SkipWithError("a message came up");
}
BENCHMARK(recoveryCopyTaken)->Iterations(30);

// The copy taken and written whole, as the first copy after a start is.
void recoveryCopyWritten(benchmark::State &state)
{
    UnsavedWindow unsaved;
    std::optional<Recovery> recovery;
    Paired::compare(
        state,
        [&] {
            recovery.emplace(unsaved.window.state, unsaved.path("state/sorvix"));
            recovery->keepNow();
            recovery->waitForFiles();
        },
        [&] {
            FullListing::saveWithPlainSqlite(unsaved.window.state.tvListing, unsaved.path("floor.tmp"),
                                             unsaved.path("floor.MDB"));
        },
        [&] {
            recovery->finish();
            recovery.reset();
        });
    state.counters["goal"] = 1.2;
}
BENCHMARK(recoveryCopyWritten)->Iterations(15);

// Bytes this process has handed to write() so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// A label of the longest listing changed and its copy on the disk, after the first whole copy.
void recoveryChangeWritten(benchmark::State &state)
{
    UnsavedWindow unsaved(true);
    NodeCollection &tree = unsaved.window.state.tvListing;
    unsaved.recovery.keepNow();
    unsaved.recovery.waitForFiles();
    const QByteArray floorPath = QFile::encodeName(unsaved.path("floor.bin"));
    std::vector<double> subjects, baselines, ratios, written;
    int round = 0;
    for (auto _ : state) {
        Node &node = tree.item(2 + (round++ * 7919) % (tree.count() - 1));
        const QString text(MaxTextLength, QChar(u'A' + round % 26));
        const qint64 before = bytesWritten();
        const double subject = Paired::secondsOf([&] {
            node.setText(text);
            unsaved.recovery.stateChanged();
            unsaved.recovery.keepNow();
            unsaved.recovery.waitForFiles();
        });
        written.push_back(double(bytesWritten() - before));
        const double baseline = Paired::secondsOf([&] {
            const int file = ::open(floorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            benchmark::DoNotOptimize(::write(file, text.constData(), std::size_t(text.size()) * 2));
            ::fdatasync(file);
            ::close(file);
        });
        subjects.push_back(subject);
        baselines.push_back(baseline);
        ratios.push_back(subject / baseline);
    }
    Paired::report(state, subjects, baselines, ratios);
    state.counters["bytes_per_change"] = Paired::median(written);
    state.counters["change_bytes"] = MaxTextLength * 2;
    state.counters["goal_bytes"] = 64 * 1024 + MaxTextLength * 2;
    if (unsaved.window.desktop.messagesShown() > 0)
        state.SkipWithError("a message came up");
    unsaved.recovery.finish();
}
BENCHMARK(recoveryChangeWritten)->Iterations(30);

// The longest time the window's thread goes without taking its events, over the given time, as a 1 ms precise
// timer sees it, in ms.
double longestGapMs(int overMs)
{
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    Clock::time_point last = Clock::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    QEventLoop loop;
    QTimer::singleShot(overMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
    return longest;
}

// As the window measure's recovery stall: one label of the full listing, opened from its file and expanded, edited
// in place (F2, a new text, Return), then the window's longest stall over the 3 s in which the first recovery copy
// is taken and written whole; against the same 3 s with nothing edited. The figure is the difference, in ms. Each
// edit has a keeper of the copy made afresh, so that its copy is the first after a start, as in the measure's
// fresh process. It agrees with the measure only on two CPUs, as the measure runs (taskset -c A,B): the worker
// writes the copy beside the window's thread, and on one CPU the two take turns, so that the gaps are the
// scheduler's, the idle ones too.
void recoveryStallAfterEdit(benchmark::State &state)
{
    BenchWindow window;
    NodeCollection listing;
    FullListing::fill(listing);
    window.openWritten(listing);
    window.expandAll();
    NodeCollection &tree = window.state.tvListing;
    Node &last = *tree.item(1).children().back()->children().back();
    last.setSelected(true);
    BenchWindow::settle();
    ListingTreeView &view = window.tree();
    const QTemporaryDir folder;
    const QString copies = folder.filePath(QStringLiteral("state/sorvix"));
    std::vector<double> stalls, idles, differences;
    int round = 0;
    for (auto _ : state) {
        const bool editFirst = round % 2 == 0;
        const QString text = QStringLiteral("a label edited in place, %1").arg(round++);
        double stall = 0, idle = 0;
        const auto edited = [&] {
            Recovery recovery(window.state, copies);
            const QMetaObject::Connection changed =
                QObject::connect(&window.window, &MainWindow::changed, [&] { recovery.stateChanged(); });
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_F2);
            BenchWindow::settle();
            auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(view.treeModel().indexOf(&last)));
            if (!editor) {
                state.SkipWithError("F2 opened no editor on the label");
                return;
            }
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            BenchWindow::settle();
            stall = longestGapMs(3000);
            QObject::disconnect(changed);
            if (last.text() != text || QDir(copies).entryList({QStringLiteral("*.copy")}, QDir::Files).size() != 1)
                state.SkipWithError("the edit did not reach its recovery copy");
            recovery.finish();
        };
        if (editFirst) {
            edited();
            idle = longestGapMs(3000);
        } else {
            idle = longestGapMs(3000);
            edited();
        }
        stalls.push_back(stall);
        idles.push_back(idle);
        differences.push_back(stall - idle);
    }
    state.counters["stall_ms"] = Paired::median(stalls);
    state.counters["idle_ms"] = Paired::median(idles);
    state.counters["difference_ms"] = Paired::median(differences);
    state.counters["goal_ms"] = 4;
}
BENCHMARK(recoveryStallAfterEdit)->Iterations(7)->Unit(benchmark::kMillisecond);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
