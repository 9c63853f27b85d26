#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <linux/filter.h>

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <vector>

// Runs a program that may misbehave on its input: a cleared environment, standard error discarded, limits
// on address space, CPU time, processes and descriptors, a wall-clock deadline and a cap on its output. The
// child is in a process group of its own, which is killed whole; it is killed when the thread that started
// it ends, and its privileges cannot grow. The window never waits on it past the deadline or a requested stop:
// a child killed while stuck in the kernel is reaped once it leaves it, without anyone waiting for that.
namespace ChildProcess {
struct Limits
{
    std::size_t addressSpace;
    int cpuSeconds;
    // Zero for none: the child then runs until it ends, its CPU time runs out or the caller stops it.
    std::chrono::milliseconds wallClock;
    qsizetype outputCap;
    int openFiles;
};

// What the child is shut in with, set up between fork and exec.
struct Sandbox
{
    // Given as standard input; -1 for none.
    int input = -1;
    // A library preloaded into the program (LD_PRELOAD), passed as descriptor 3; -1 for none.
    int preload = -1;
    // A seccomp filter, installed last before the exec; empty for none.
    std::vector<sock_filter> filter;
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
        NotSandboxed, // the sandbox could not be set up: the program never ran
        Cancelled,    // killed when its stop was requested
    };
    Outcome outcome;
    int code = 0;
    QByteArray output;
};

Result run(const QString &program, const QStringList &arguments, const Limits &limits, const Sandbox &sandbox = {},
           std::stop_token stop = {});
} // namespace ChildProcess
