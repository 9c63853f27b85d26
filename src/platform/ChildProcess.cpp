/*
 * Runs a program under limits on time, memory and output, and returns its standard output with how
 * it ended. run prepares the arguments and pipe, starts the child and reads until the pipe closes
 * or a limit is hit, then reap collects the child. One deadline, fixed before the start, governs
 * both the reading and the wait for exit.
 */
#include "platform/ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace ChildProcess {
namespace {
using Clock = std::chrono::steady_clock;

// Owns one descriptor, with -1 for none. It cannot be copied, since two owners would close the
// same number twice, perhaps after it had been given to another file.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Only system calls between vfork and exec: the child borrows the parent's memory until it execs, so it
// writes nothing but its own stack and never returns.
[[noreturn]] void becomeChild(const Limits &limits, int output, int nothing, char *const argv[])
{
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(nothing, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    const rlimit space{limits.addressSpace, limits.addressSpace};
    // The soft limit sends SIGXCPU and the hard one SIGKILL a second later: a cpuSeconds of 5
    // gives 5 and 6.
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
    // A file size of zero keeps the child from growing regular files; the output pipe is not
    // subject to it.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_AS, &space);
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::setrlimit(RLIMIT_CORE, &none);
    ::setrlimit(RLIMIT_FSIZE, &none);
    char *const environment[] = {nullptr};
    ::execve(argv[0], argv, environment);
    ::_exit(127);
}

// Waits for the child until the deadline, then kills it; either way it is reaped.
int reap(pid_t pid, Clock::time_point deadline, bool &killed)
{
    int status = 0;
    for (;;) {
        // Until the deadline this only looks, about once a millisecond; after the kill the end is
        // certain, so it blocks.
        const pid_t done = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return status;
        if (!killed && Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
            continue;
        }
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
}
} // namespace

Result run(const QString &program, const QStringList &arguments, const Limits &limits)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    // The pointers lead into words, which must stay unchanged until the exec. Both are built
    // before vfork because the child must not allocate.
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Descriptor nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    int ends[2];
    if (nothing.get() < 0 || ::pipe2(ends, O_CLOEXEC) != 0)
        return {Result::Outcome::NotStarted, 0, {}};
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);

    const Clock::time_point deadline = Clock::now() + limits.wallClock;
    // A copy of a large window process's page tables costs more than the read itself; vfork makes none.
    const pid_t pid = ::vfork();
    if (pid < 0)
        return {Result::Outcome::NotStarted, 0, {}};
    if (pid == 0)
        becomeChild(limits, writing.get(), nothing.get(), argv.data());
    // While the parent held this end open, read would never report the end of the output.
    writing.reset();

    Result result{Result::Outcome::Exited, 0, {}};
    bool killed = false;
    char buffer[65536];
    for (;;) {
        // Worked out afresh on each pass, so the limit covers the whole run, not each read. Less
        // than a millisecond rounds down to 0 and counts as time up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.outcome = Result::Outcome::TimedOut;
            break;
        }
        pollfd wait{reading.get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            result.outcome = Result::Outcome::TimedOut;
            break;
        }
        const ssize_t got = ::read(reading.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // With a cap of 100 and 90 bytes held, 10 more fit; 11 end the run and that chunk is
        // dropped.
        if (result.output.size() + got > limits.outputCap) {
            result.outcome = Result::Outcome::OutputTooLong;
            break;
        }
        result.output.append(buffer, got);
    }
    if (result.outcome != Result::Outcome::Exited) {
        ::kill(pid, SIGKILL);
        killed = true;
    }
    // A closed pipe does not prove that the child has exited, so it gets what is left of the time.
    const int status = reap(pid, deadline, killed);
    if (result.outcome != Result::Outcome::Exited)
        return result;
    if (killed) {
        result.outcome = Result::Outcome::TimedOut;
    } else if (WIFSIGNALED(status)) {
        result.outcome = Result::Outcome::Signalled;
        result.code = WTERMSIG(status);
    } else {
        result.code = WEXITSTATUS(status);
        // becomeChild exits with 127 when execve fails; a program that itself returns 127 is
        // reported the same way.
        if (result.code == 127)
            result.outcome = Result::Outcome::NotStarted;
    }
    return result;
}
} // namespace ChildProcess
