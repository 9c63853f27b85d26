// The recovery copy of a full listing (32,767 nodes) in the shown window: what the window's thread pays to
// take it, against a plain loop copying the same texts, and the copy written to disk (taken, encoded,
// written, synced and renamed), against the same rows saved by plain SQLite calls.
#include "app/Recovery.h"

#include <QTemporaryDir>

#include "BenchWindow.h"
#include "FullListing.h"
#include "Paired.h"

namespace {
// The shown window holding a full listing with unsaved changes, and the program's keeper of its copy.
struct UnsavedWindow
{
    UnsavedWindow()
    {
        window.state.tvListing.replaceAll([&] { FullListing::fill(window.state.tvListing); });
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
    state.counters["ratio"] = Paired::median(ratios);
    state.counters["subject_us"] = Paired::median(subjects) * 1e6;
    state.counters["baseline_us"] = Paired::median(baselines) * 1e6;
    state.counters["goal_us"] = 4000;
    if (unsaved.window.desktop.messagesShown() > 0)
        state.SkipWithError("a message came up");
}
BENCHMARK(recoveryCopyTaken)->Iterations(30);

// The copy taken and on the disk, as after the person's last change.
void recoveryCopyWritten(benchmark::State &state)
{
    UnsavedWindow unsaved;
    Paired::compare(
        state,
        [&] {
            unsaved.recovery.keepNow();
            unsaved.recovery.waitForFiles();
        },
        [&] {
            FullListing::saveWithPlainSqlite(unsaved.window.state.tvListing, unsaved.path("floor.tmp"),
                                             unsaved.path("floor.MDB"));
        });
    state.counters["goal"] = 1.2;
    unsaved.recovery.finish();
}
BENCHMARK(recoveryCopyWritten)->Iterations(15);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
