#pragma once

// A subject and its baseline each timed in a fresh process of this benchmark program, as the window measure times
// them: the child runs its own mode with the arguments given and prints its seconds, or nothing when its work went
// wrong. The two alternate (ABBA), and the median of their ratios is reported with both medians.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "Paired.h"

#include <vector>

namespace OwnProcess {
// The seconds a child printed; negative when it printed none. A baseline's child keeps the allocator as it comes,
// as a plain Qt program does, where the subject's sets it as the program does.
inline double secondsOf(const QStringList &arguments, bool baseline)
{
    QProcess child;
    if (baseline) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SORVIX_BENCH_PLAIN_ALLOCATOR"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
    }
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(60000);
    bool ok = false;
    const double seconds = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

inline void compare(benchmark::State &state, const QStringList &subject, const QStringList &baseline,
                    const char *failure)
{
    std::vector<double> subjects, baselines, ratios;
    bool subjectFirst = true;
    for (auto _ : state) {
        double s = 0, b = 0;
        if (subjectFirst) {
            s = secondsOf(subject, false);
            b = secondsOf(baseline, true);
        } else {
            b = secondsOf(baseline, true);
            s = secondsOf(subject, false);
        }
        subjectFirst = !subjectFirst;
        if (s <= 0 || b <= 0) {
            state.SkipWithError(failure);
            return;
        }
        subjects.push_back(s);
        baselines.push_back(b);
        ratios.push_back(s / b);
    }
    Paired::report(state, subjects, baselines, ratios);
}
} // namespace OwnProcess
