#include "files/ChildProcess.h"

#include "files/FileHandle.h"
#include "files/ReaderSandbox.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace ChildProcess {
namespace {
using Clock = std::chrono::steady_clock;

constexpr int notStartedStatus = 127;

// Everything the child needs, prepared by the parent: the child only makes system calls.
struct Start
{
    const Limits &limits;
    const Sandbox &sandbox;
    const sock_fprog *filter;
    pid_t parent;
    int output;
    int nothing;
    char *const *argv;
    char *const *environment;
};

// Only system calls between vfork and exec: the child borrows the parent's memory until it execs, so it
// writes nothing but its own stack and never returns.
[[noreturn]] void becomeChild(const Start &start)
{
    const Sandbox &sandbox = start.sandbox;
    ::dup2(sandbox.input >= 0 ? sandbox.input : start.nothing, STDIN_FILENO);
    ::dup2(start.output, STDOUT_FILENO);
    ::dup2(start.nothing, STDERR_FILENO);
    int firstClosed = STDERR_FILENO + 1;
    if (sandbox.preload >= 0) {
        if (sandbox.preload == ReaderSandbox::libraryDescriptor)
            ::fcntl(sandbox.preload, F_SETFD, 0);
        else
            ::dup2(sandbox.preload, ReaderSandbox::libraryDescriptor);
        firstClosed = ReaderSandbox::libraryDescriptor + 1;
    }
    ::close_range(static_cast<unsigned>(firstClosed), ~0U, 0);

    // A group of its own, so that whatever it leaves is killed with it; killed with the thread that started it.
    ::setpgid(0, 0);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != start.parent)
        ::_exit(ReaderSandbox::notSandboxedStatus);
    const Limits &limits = start.limits;
    const rlimit space{limits.addressSpace, limits.addressSpace};
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
    const rlimit none{0, 0};
    const rlimit files{static_cast<rlim_t>(limits.openFiles), static_cast<rlim_t>(limits.openFiles)};
    if (::setrlimit(RLIMIT_AS, &space) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        ::setrlimit(RLIMIT_CORE, &none) != 0 || ::setrlimit(RLIMIT_FSIZE, &none) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &none) != 0 || ::setrlimit(RLIMIT_NOFILE, &files) != 0 ||
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        ::_exit(ReaderSandbox::notSandboxedStatus);
    if (start.filter && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, start.filter) != 0)
        ::_exit(ReaderSandbox::notSandboxedStatus);
    ::execve(start.argv[0], start.argv, start.environment);
    ::_exit(notStartedStatus);
}

// Kills the child's whole group. A child stuck in the kernel dies only when it leaves it: it is given a
// moment, then left to a thread of its own to reap, so that nobody waits for it. True once reaped.
bool killGroup(pid_t pid, int &status)
{
    ::kill(-pid, SIGKILL);
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(100);
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= giveUp)
            break;
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    std::thread([pid] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return false;
}

// Waits for the child until the deadline or a stop, then kills it. Exited once it was reaped.
Result::Outcome reap(pid_t pid, Clock::time_point deadline, int stopped, int &status)
{
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return Result::Outcome::Exited;
        // A pause of a millisecond, cut short by a stop.
        pollfd stop{stopped, POLLIN, 0};
        const bool stopRequested = ::poll(&stop, 1, 1) > 0;
        if (stopRequested || Clock::now() >= deadline) {
            killGroup(pid, status);
            return stopRequested ? Result::Outcome::Cancelled : Result::Outcome::TimedOut;
        }
    }
}

// Becomes readable when the stop is requested, from whichever thread asks, so that a wait on the child ends at once.
class StopEvent
{
public:
    explicit StopEvent(std::stop_token stop)
        : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , callback_(std::move(stop), [this] { ::eventfd_write(event_.get(), 1); })
    {}
    int get() const { return event_.get(); }
    bool isOpen() const { return event_.isOpen(); }

private:
    FileHandle event_;
    std::stop_callback<std::function<void()>> callback_;
};
} // namespace

Result run(const QString &program, const QStringList &arguments, const Limits &limits, const Sandbox &sandbox,
           std::stop_token stop)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QByteArray preload =
        QByteArrayLiteral("LD_PRELOAD=/proc/self/fd/") + QByteArray::number(ReaderSandbox::libraryDescriptor);
    char *const noEnvironment[] = {nullptr};
    char *const preloadEnvironment[] = {preload.data(), nullptr};
    const sock_fprog filter{static_cast<unsigned short>(sandbox.filter.size()),
                            const_cast<sock_filter *>(sandbox.filter.data())};

    const FileHandle nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const StopEvent stopped(std::move(stop));
    int ends[2];
    if (!nothing.isOpen() || !stopped.isOpen() || ::pipe2(ends, O_CLOEXEC) != 0)
        return {Result::Outcome::NotStarted, 0, {}};
    const FileHandle reading(ends[0]);
    FileHandle writing(ends[1]);

    const Start start{limits,
                      sandbox,
                      sandbox.filter.empty() ? nullptr : &filter,
                      ::getpid(),
                      writing.get(),
                      nothing.get(),
                      argv.data(),
                      sandbox.preload >= 0 ? preloadEnvironment : noEnvironment};
    const Clock::time_point deadline =
        limits.wallClock.count() > 0 ? Clock::now() + limits.wallClock : Clock::time_point::max();
    // A copy of a large window process's page tables costs more than the read itself; vfork makes none.
    const pid_t pid = ::vfork();
    if (pid < 0)
        return {Result::Outcome::NotStarted, 0, {}};
    if (pid == 0)
        becomeChild(start);
    writing = FileHandle();

    Result result{Result::Outcome::Exited, 0, {}};
    char buffer[65536];
    for (;;) {
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                result.outcome = Result::Outcome::TimedOut;
                break;
            }
            timeout = static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
        }
        pollfd waits[] = {{reading.get(), POLLIN, 0}, {stopped.get(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            result.outcome = Result::Outcome::TimedOut;
            break;
        }
        if (waits[1].revents != 0) {
            result.outcome = Result::Outcome::Cancelled;
            break;
        }
        const ssize_t got = ::read(reading.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (result.output.size() + got > limits.outputCap) {
            result.outcome = Result::Outcome::OutputTooLong;
            break;
        }
        result.output.append(buffer, got);
    }
    int status = 0;
    if (result.outcome != Result::Outcome::Exited) {
        killGroup(pid, status);
        return result;
    }
    result.outcome = reap(pid, deadline, stopped.get(), status);
    if (result.outcome != Result::Outcome::Exited)
        return result;
    if (WIFSIGNALED(status)) {
        result.outcome = Result::Outcome::Signalled;
        result.code = WTERMSIG(status);
    } else {
        result.code = WEXITSTATUS(status);
        if (result.code == notStartedStatus)
            result.outcome = Result::Outcome::NotStarted;
        else if (result.code == ReaderSandbox::notSandboxedStatus)
            result.outcome = Result::Outcome::NotSandboxed;
    }
    return result;
}
} // namespace ChildProcess
