#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>

// Runs a program that may misbehave on its input: a cleared environment, no standard input, standard
// error discarded, limits on address space and CPU time, a wall-clock deadline and a cap on its output.
// The child never outlives the call.
namespace ChildProcess {
struct Limits
{
    std::size_t addressSpace;
    int cpuSeconds;
    std::chrono::milliseconds wallClock;
    qsizetype outputCap;
};

struct Result
{
    enum class Outcome
    {
        Exited,        // code holds the exit status
        Signalled,     // code holds the signal, a CPU limit hit among them
        TimedOut,      // killed at the deadline
        OutputTooLong, // killed at the output cap
        NotStarted,
    };
    Outcome outcome;
    int code = 0;
    QByteArray output;
};

Result run(const QString &program, const QStringList &arguments, const Limits &limits);
} // namespace ChildProcess
