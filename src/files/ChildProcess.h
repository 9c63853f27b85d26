#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <linux/filter.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <vector>

// Runs a program that may misbehave on its input: a cleared environment, standard error discarded, limits
// on address space, CPU time, processes and descriptors, a wall-clock deadline and a cap on its output, no
// privileges and no way to gain any. The program runs under a keeper: a small process of this program's own,
// in a PID namespace of its own where the system allows one, else a subreaper, so that whatever the program
// leaves behind is the keeper's to end, never pid 1's. The keeper and the program are ended together when the
// window ends, killed or not, when the thread that started them ends, and when the window is told to end
// (SIGTERM). The window never waits on them past the deadline or a requested stop: a program killed while
// stuck in the kernel is reaped once it leaves it, without anyone waiting for that.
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
    // A seccomp filter, installed last before the exec; empty for none. The program is started with
    // execveat on ReaderSandbox::programDescriptor, which the exec closes.
    std::vector<sock_filter> filter;
    // The files and folders the program may open, for reading only, and the subset it may also run (the
    // program itself always); both empty for no such limit. Held by Landlock where the kernel has it.
    QStringList readable;
    QStringList runnable;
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
        Refused,      // killed when the output's taker refused what came
    };
    Outcome outcome;
    int code = 0;
    // Empty when the output went to a taker.
    QByteArray output;
    // For NotSandboxed, the step of the sandbox the system refused and why, where the program's starter
    // knows it; empty where the program itself ended so.
    QString refusal;
    // Where the system has no Landlock or refused it, the step and why: the program then ran held by its
    // filter and limits alone. Empty where its files were held or no limit was asked.
    QString unheldFiles;
};

// Takes the output piece by piece as it comes, rather than gathered; false to end the program at once.
using OutputTaker = std::function<bool(QByteArrayView)>;

Result run(const QString &program, const QStringList &arguments, const Limits &limits, const Sandbox &sandbox = {},
           std::stop_token stop = {}, const OutputTaker &taker = {});
} // namespace ChildProcess
