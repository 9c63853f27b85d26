// Start-up to the first paint of the window, started as the program starts, against a minimal Qt
// program showing a QTreeView; each a program of its own in a fresh process, one after the other
// in every iteration.
#include <QCoreApplication>
#include <QProcess>

#include "FirstPaint.h"
#include "Paired.h"

namespace {
// Seconds from starting the program to its first paint; a negative figure when it gave none.
double secondsToFirstPaint(const QString &program, const QStringList &arguments)
{
    QProcess child;
    const qint64 start = FirstPaint::nowNs();
    child.start(program, arguments);
    if (!child.waitForFinished(30000))
        return -1;
    bool ok = false;
    const qint64 painted = child.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? static_cast<double>(painted - start) * 1e-9 : -1;
}

void startUp(benchmark::State &state)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = folder + QStringLiteral("/startup_window");
    const QString floor = folder + QStringLiteral("/startup_floor");
    std::vector<double> subjects, baselines, ratios;
    for (auto _ : state) {
        subjects.push_back(secondsToFirstPaint(program, {}));
        baselines.push_back(secondsToFirstPaint(floor, {}));
        ratios.push_back(subjects.back() / baselines.back());
        if (subjects.back() <= 0 || baselines.back() <= 0)
            state.SkipWithError("a child process gave no first paint");
    }
    Paired::report(state, subjects, baselines, ratios);
    state.counters["goal"] = 1.15;
}
BENCHMARK(startUp)->Iterations(31)->Unit(benchmark::kMillisecond);

} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
