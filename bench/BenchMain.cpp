// The benchmarks draw with Qt, so they run inside a QApplication, offscreen unless told otherwise.
#include "ui/Program.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A benchmark program may take over before the benchmarks run, for a measurement of its own
// in a fresh process; it returns true when it has done so.
bool runOwnMode(int argc, char **argv);

int main(int argc, char **argv)
{
    // As the program does before anything else; a baseline in a process of its own is a plain Qt program's, with
    // the allocator as it comes (the program's thresholds give a reader's freed pages back, to fault in again).
    if (!qEnvironmentVariableIsSet("SORVIX_BENCH_PLAIN_ALLOCATOR"))
        returnFreedMemory();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The listings the benchmarks open and save stay off the person's recent list.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    if (runOwnMode(argc, argv))
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
