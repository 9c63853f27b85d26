#include "files/ChildProcess.h"

#include "files/FileHandle.h"
#include "files/ReaderSandbox.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

namespace ChildProcess {
namespace {
using Clock = std::chrono::steady_clock;

constexpr int notStartedStatus = 127;

// The keeper's own stack, and what it leaves there for the window, which reads it once the keeper is reaped.
struct Keeper
{
    bool started = false;
    bool ended = false;
    bool signalled = false;
    int code = 0;
    // The step of the sandbox that the program could not take before its exec, and its errno.
    const char *refusedStep = nullptr;
    int refusedError = 0;
    // The Landlock step the system refused, and its errno: the program then ran held by its filter alone.
    const char *unheldStep = nullptr;
    int unheldError = 0;
};
constexpr std::size_t keeperSize = std::size_t(256) << 10;

// The Landlock rules that hold the program to its files, prepared by the parent.
struct Reach
{
    std::vector<FileHandle> held;
    std::vector<landlock_path_beneath_attr> rules;
    std::uint64_t handled = 0;
    // Where the kernel has no Landlock or would not say which version: no rules are made then.
    int versionError = 0;
};

// Everything the keeper and the program need, prepared by the parent: they only make system calls.
struct Start
{
    const Limits &limits;
    const Sandbox &sandbox;
    const sock_fprog *filter;
    const Reach &reach;
    int output;
    int nothing;
    int program;
    int window;
    char *const *argv;
    char *const *environment;
    Keeper *keeper;
};

// The C library's own declaration of pidfd_open is not usable from C++ on every system.
int pidfdOf(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// The keepers of the programs running now, for the window's SIGTERM handler.
std::atomic<pid_t> keepers[32];
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Ends every program with the window, then lets SIGTERM end the window as it would have.
void endWithTheWindow(int)
{
    for (std::atomic<pid_t> &keeper : keepers) {
        const pid_t pid = keeper.load();
        if (pid > 0)
            ::kill(-pid, SIGKILL);
    }
    struct sigaction ending = {};
    ending.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &ending, nullptr);
    ::raise(SIGTERM);
}

// Takes SIGTERM where nobody else has: a handler of the program's own keeps the job of ending readers.
void watchForTerm()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (::sigaction(SIGTERM, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL)
            return;
        struct sigaction handler = {};
        handler.sa_handler = endWithTheWindow;
        ::sigemptyset(&handler.sa_mask);
        ::sigaction(SIGTERM, &handler, nullptr);
    });
}

// A keeper's place among those SIGTERM ends, taken while it runs.
class Registered
{
public:
    explicit Registered(pid_t pid)
    {
        for (std::atomic<pid_t> &keeper : keepers) {
            pid_t free = 0;
            if (keeper.compare_exchange_strong(free, pid)) {
                slot_ = &keeper;
                return;
            }
        }
    }
    Registered(const Registered &) = delete;
    Registered &operator=(const Registered &) = delete;
    ~Registered()
    {
        if (slot_)
            slot_->store(0);
    }

private:
    std::atomic<pid_t> *slot_ = nullptr;
};

// Shuts the program in with its files: Landlock, where the system lets this process have it. It backs up
// the program's filter, so a kernel without Landlock, a container's filter that refuses it or a process
// already holding as many rulesets as the kernel stacks leave the program to its filter and limits.
void limitFiles(const Reach &reach, Keeper *keeper)
{
    if (reach.rules.empty())
        return;
    const auto unheld = [keeper](const char *step) {
        keeper->unheldStep = step;
        keeper->unheldError = errno;
    };
    const landlock_ruleset_attr rules{reach.handled};
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &rules, sizeof rules, 0);
    if (ruleset < 0)
        return unheld("Landlock ruleset");
    bool added = true;
    for (const landlock_path_beneath_attr &rule : reach.rules)
        added = added && ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    if (!added)
        unheld("Landlock rule");
    else if (::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
        unheld("Landlock restriction");
    ::close(static_cast<int>(ruleset));
}

// No capability now or after the exec, even for root.
bool dropCapabilities()
{
    for (int capability = 0; capability < 64; ++capability) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && errno != EINVAL && errno != EPERM)
            return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// Leaves the step that could not be taken, and why, in the keeper's record for the window, and ends the
// program before its exec.
[[noreturn]] void refuse(const Start &start, const char *step)
{
    start.keeper->refusedStep = step;
    start.keeper->refusedError = errno;
    ::_exit(ReaderSandbox::notSandboxedStatus);
}

// Only system calls between vfork and exec: the program borrows the keeper's memory until it execs, so it
// writes nothing but its own stack and, when a step fails, the keeper's record; it never returns.
[[noreturn]] void becomeProgram(const Start &start, pid_t keeper)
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
    // The program's descriptor lies above what it may open, so nothing takes its place once the exec closed it.
    constexpr int program = ReaderSandbox::programDescriptor;
    if (::dup3(start.program, program, O_CLOEXEC) != program)
        refuse(start, "program descriptor");

    // Killed with its keeper, which is checked to be still there.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != keeper)
        refuse(start, "parent-death signal");
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        refuse(start, "no new privileges");
    // Landlock's ruleset is a descriptor of its own, made before the limit on them.
    limitFiles(start.reach, start.keeper);
    const Limits &limits = start.limits;
    const rlimit space{limits.addressSpace, limits.addressSpace};
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
    const rlimit none{0, 0};
    const rlimit files{static_cast<rlim_t>(limits.openFiles), static_cast<rlim_t>(limits.openFiles)};
    if (::setrlimit(RLIMIT_AS, &space) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 ||
        ::setrlimit(RLIMIT_CORE, &none) != 0 || ::setrlimit(RLIMIT_FSIZE, &none) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &none) != 0 || ::setrlimit(RLIMIT_NOFILE, &files) != 0)
        refuse(start, "resource limits");
    ::close_range(static_cast<unsigned>(firstClosed), program - 1, 0);
    ::close_range(program + 1, ~0U, 0);
    if (!dropCapabilities())
        refuse(start, "capabilities");
    if (start.filter && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, start.filter) != 0)
        refuse(start, "system-call filter");
    ::syscall(SYS_execveat, program, "", start.argv, start.environment, AT_EMPTY_PATH);
    ::_exit(notStartedStatus);
}

// Kills every child of the keeper, those it adopted among them, until none is left. In a namespace of its
// own that is everything but the keeper; else the children are found in /proc.
void endChildren(bool namespaced)
{
    const pid_t self = ::getpid();
    for (;;) {
        bool found = false;
        if (namespaced) {
            found = ::kill(-1, SIGKILL) == 0;
        } else {
            const int processes = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            char entries[4096];
            long got = 0;
            while (processes >= 0 && (got = ::syscall(SYS_getdents64, processes, entries, sizeof entries)) > 0) {
                for (long at = 0; at < got;) {
                    const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + at);
                    at += entry->d_reclen;
                    pid_t pid = 0;
                    const char *digit = entry->d_name;
                    for (; *digit >= '0' && *digit <= '9'; ++digit)
                        pid = pid * 10 + (*digit - '0');
                    if (*digit != '\0' || pid <= 0 || pid == self)
                        continue;
                    char path[40] = "/proc/";
                    std::size_t length = 6;
                    for (const char *c = entry->d_name; *c && length < sizeof path - 6; ++c)
                        path[length++] = *c;
                    std::memcpy(path + length, "/stat", 6);
                    char stat[512];
                    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
                    const ssize_t size = file >= 0 ? ::read(file, stat, sizeof stat - 1) : -1;
                    if (file >= 0)
                        ::close(file);
                    if (size <= 0)
                        continue;
                    // pid (name) state ppid: the name may hold anything, so read from its last bracket.
                    const char *bracket = nullptr;
                    for (ssize_t i = 0; i < size; ++i)
                        bracket = stat[i] == ')' ? stat + i : bracket;
                    if (!bracket || bracket + 4 >= stat + size)
                        continue;
                    pid_t parent = 0;
                    for (const char *c = bracket + 4; c < stat + size && *c >= '0' && *c <= '9'; ++c)
                        parent = parent * 10 + (*c - '0');
                    if (parent == self) {
                        ::kill(pid, SIGKILL);
                        found = true;
                    }
                }
            }
            if (processes >= 0)
                ::close(processes);
        }
        siginfo_t info = {};
        if (::waitid(P_ALL, 0, &info, WEXITED | (found ? 0 : WNOHANG)) != 0 && errno == ECHILD)
            return;
        if (!found && info.si_pid == 0)
            return;
    }
}

// Records how the program ended, once it has.
void recordEnd(Keeper &keeper, pid_t program)
{
    siginfo_t info = {};
    if (::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED) == 0) {
        keeper.ended = true;
        keeper.signalled = info.si_code != CLD_EXITED;
        keeper.code = info.si_status;
    }
}

// The keeper: starts the program, waits for it or for the window to go, records how the program ended and
// ends whatever is left. It shares the window's memory without being one of its threads, so it too only makes
// system calls and writes nothing but its own stack, its Keeper and errno, which the thread that started it
// reads only after a call of its own failed with EINTR, which no signal of that thread's causes.
int keep(void *argument)
{
    const Start &start = *static_cast<const Start *>(argument);
    ::setpgid(0, 0);
    // The first in a namespace of its own: the kernel ends all of it with the keeper, killed with the window.
    const bool namespaced = ::getpid() == 1;
    if (namespaced && ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return 0;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    pollfd waits[2] = {{start.window, POLLIN, 0}, {-1, POLLIN, 0}};
    if (::poll(waits, 1, 0) != 0)
        return 0;
    const pid_t self = ::getpid();
    const pid_t program = ::vfork();
    if (program == 0)
        becomeProgram(start, self);
    if (program < 0)
        return 0;
    start.keeper->started = true;
    waits[1].fd = pidfdOf(program);
    if (waits[1].fd < 0) {
        recordEnd(*start.keeper, program);
        endChildren(namespaced);
        return 0;
    }
    // The window's descriptors are not the keeper's to hold: the output's end among them.
    const int first = std::min(waits[0].fd, waits[1].fd);
    const int second = std::max(waits[0].fd, waits[1].fd);
    ::close_range(0, static_cast<unsigned>(first - 1), 0);
    ::close_range(static_cast<unsigned>(first + 1), static_cast<unsigned>(second - 1), 0);
    ::close_range(static_cast<unsigned>(second + 1), ~0U, 0);
    for (;;) {
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            break;
        if (waits[1].revents != 0) {
            recordEnd(*start.keeper, program);
            break;
        }
        if (waits[0].revents != 0)
            break;
    }
    endChildren(namespaced);
    return 0;
}

// Kills the keeper's whole group. A child stuck in the kernel dies only when it leaves it: it is given a
// moment, then left to a thread of its own to reap, with the keeper's stack, so that nobody waits for it.
void killGroup(pid_t pid, int pidfd, void *stack)
{
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    pollfd done{pidfd, POLLIN, 0};
    siginfo_t info = {};
    if (::poll(&done, 1, 100) > 0 && ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) == 0) {
        ::close(pidfd);
        ::munmap(stack, keeperSize);
        return;
    }
    std::thread([pidfd, stack] {
        siginfo_t ignored = {};
        while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &ignored, WEXITED) != 0 && errno == EINTR) {
        }
        ::close(pidfd);
        ::munmap(stack, keeperSize);
    }).detach();
}

// Waits for the keeper until the deadline or a stop, then kills it. True once it was reaped.
bool reap(pid_t pid, int pidfd, void *stack, Clock::time_point deadline, int stopped, Result::Outcome &outcome)
{
    for (;;) {
        int timeout = -1;
        if (deadline != Clock::time_point::max())
            timeout = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() + 1, 0,
                std::numeric_limits<int>::max()));
        pollfd waits[] = {{pidfd, POLLIN, 0}, {stopped, POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0 && waits[0].revents != 0) {
            siginfo_t info = {};
            ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED);
            return true;
        }
        if (ready > 0 || Clock::now() >= deadline) {
            outcome = ready > 0 ? Result::Outcome::Cancelled : Result::Outcome::TimedOut;
            killGroup(pid, pidfd, stack);
            return false;
        }
    }
}

// Opens what the program may reach as Landlock rules; none where the kernel has no Landlock.
Reach reachOf(const QString &program, const Sandbox &sandbox)
{
    Reach reach;
    if (sandbox.readable.isEmpty() && sandbox.runnable.isEmpty())
        return reach;
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 0) {
        reach.versionError = errno;
        return reach;
    }
    reach.handled = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    if (abi >= 2)
        reach.handled |= LANDLOCK_ACCESS_FS_REFER;
    const auto add = [&reach](const QString &path, bool run) {
        FileHandle file(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC));
        struct stat status = {};
        if (!file.isOpen() || ::fstat(file.get(), &status) != 0)
            return;
        std::uint64_t access = LANDLOCK_ACCESS_FS_READ_FILE | (run ? LANDLOCK_ACCESS_FS_EXECUTE : 0);
        if (S_ISDIR(status.st_mode))
            access |= LANDLOCK_ACCESS_FS_READ_DIR;
        reach.rules.push_back({access, file.get()});
        reach.held.push_back(std::move(file));
    };
    add(program, true);
    for (const QString &path : sandbox.runnable)
        add(path, true);
    for (const QString &path : sandbox.readable)
        add(path, false);
    return reach;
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

// The program and its arguments as execve takes them, each word kept as long as the pointers to it.
struct ArgumentVector
{
    ArgumentVector(const QString &program, const QStringList &arguments)
    {
        words.push_back(QFile::encodeName(program));
        for (const QString &argument : arguments)
            words.push_back(QFile::encodeName(argument));
        for (QByteArray &word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector &) = delete;
    ArgumentVector &operator=(const ArgumentVector &) = delete;

    std::vector<QByteArray> words;
    std::vector<char *> pointers;
};

// The program opened to be run: above the descriptors it is given, so that none of them overwrites it.
FileHandle openedProgram(const QString &program)
{
    const FileHandle opened(::open(QFile::encodeName(program).constData(), O_PATH | O_CLOEXEC));
    return FileHandle(opened.isOpen() ? ::fcntl(opened.get(), F_DUPFD_CLOEXEC, ReaderSandbox::programDescriptor + 1)
                                      : -1);
}

// Starts the keeper on stack; its pid, or -1.
pid_t startKeeper(void *stack, const Start &start, int &pidfd)
{
    char *const top = static_cast<char *>(stack) + keeperSize;
    const pid_t pid =
        ::clone(keep, top, CLONE_VM | CLONE_PIDFD | CLONE_NEWPID | SIGCHLD, const_cast<Start *>(&start), &pidfd);
    if (pid >= 0)
        return pid;
    return ::clone(keep, top, CLONE_VM | CLONE_PIDFD | SIGCHLD, const_cast<Start *>(&start), &pidfd);
}

// Takes the program's output until it closes it, as the result's output or through taker: the outcome stays
// Exited unless time runs out, the caller stops, the output grows past its cap or the taker refuses it.
void takeOutput(int reading, int stopped, Clock::time_point deadline, const Limits &limits, const OutputTaker &taker,
                Result &result)
{
    qsizetype taken = 0;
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
        pollfd waits[] = {{reading, POLLIN, 0}, {stopped, POLLIN, 0}};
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
        const ssize_t got = ::read(reading, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        taken += got;
        if (taken > limits.outputCap) {
            result.outcome = Result::Outcome::OutputTooLong;
            break;
        }
        if (!taker) {
            result.output.append(buffer, got);
        } else if (!taker(QByteArrayView(buffer, got))) {
            result.outcome = Result::Outcome::Refused;
            break;
        }
    }
}

QString refusalOf(const char *step, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1StringView(step), QString::fromLocal8Bit(::strerror(error)));
}

// The outcome of a program whose keeper has ended, as the keeper saw it end.
void judgeEnd(const Keeper &ended, Result &result)
{
    if (!ended.started || !ended.ended) {
        result.outcome = Result::Outcome::NotStarted;
    } else if (ended.signalled) {
        result.outcome = Result::Outcome::Signalled;
        result.code = ended.code;
    } else {
        result.code = ended.code;
        if (result.code == notStartedStatus)
            result.outcome = Result::Outcome::NotStarted;
        else if (result.code == ReaderSandbox::notSandboxedStatus)
            result.outcome = Result::Outcome::NotSandboxed;
        if (result.outcome == Result::Outcome::NotSandboxed && ended.refusedStep)
            result.refusal = refusalOf(ended.refusedStep, ended.refusedError);
    }
    if (ended.started && ended.unheldStep)
        result.unheldFiles = refusalOf(ended.unheldStep, ended.unheldError);
}
} // namespace

Result run(const QString &program, const QStringList &arguments, const Limits &limits, const Sandbox &sandbox,
           std::stop_token stop, const OutputTaker &taker)
{
    ArgumentVector argv(program, arguments);
    QByteArray preload =
        QByteArrayLiteral("LD_PRELOAD=/proc/self/fd/") + QByteArray::number(ReaderSandbox::libraryDescriptor);
    char *const noEnvironment[] = {nullptr};
    char *const preloadEnvironment[] = {preload.data(), nullptr};
    const sock_fprog filter{static_cast<unsigned short>(sandbox.filter.size()),
                            const_cast<sock_filter *>(sandbox.filter.data())};
    const Reach reach = reachOf(program, sandbox);

    const FileHandle nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const StopEvent stopped(std::move(stop));
    const FileHandle window(pidfdOf(::getpid()));
    const FileHandle executable = openedProgram(program);
    int ends[2];
    if (!executable.isOpen() || !nothing.isOpen() || !stopped.isOpen() || !window.isOpen() ||
        ::pipe2(ends, O_CLOEXEC) != 0)
        return {Result::Outcome::NotStarted, 0, {}, {}, {}};
    const FileHandle reading(ends[0]);
    FileHandle writing(ends[1]);

    void *const stack =
        ::mmap(nullptr, keeperSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return {Result::Outcome::NotStarted, 0, {}, {}, {}};
    Keeper *const keeper = new (stack) Keeper;
    const Start start{limits,
                      sandbox,
                      sandbox.filter.empty() ? nullptr : &filter,
                      reach,
                      writing.get(),
                      nothing.get(),
                      executable.get(),
                      window.get(),
                      argv.pointers.data(),
                      sandbox.preload >= 0 ? preloadEnvironment : noEnvironment,
                      keeper};
    const Clock::time_point deadline =
        limits.wallClock.count() > 0 ? Clock::now() + limits.wallClock : Clock::time_point::max();
    watchForTerm();
    // The keeper shares the window's memory, as vfork would, so no copy of a large window's page tables is made;
    // a PID namespace needs privileges the window may lack, and then the keeper is a subreaper alone.
    int pidfd = -1;
    const pid_t pid = startKeeper(stack, start, pidfd);
    if (pid < 0) {
        ::munmap(stack, keeperSize);
        return {Result::Outcome::NotStarted, 0, {}, {}, {}};
    }
    // Set from both sides, so that the group exists whichever of the two gets there first.
    ::setpgid(pid, pid);
    const Registered registered(pid);
    writing = FileHandle();

    Result result{Result::Outcome::Exited, 0, {}, {}, {}};
    takeOutput(reading.get(), stopped.get(), deadline, limits, taker, result);
    if (result.outcome != Result::Outcome::Exited) {
        killGroup(pid, pidfd, stack);
        return result;
    }
    if (!reap(pid, pidfd, stack, deadline, stopped.get(), result.outcome))
        return result;
    const Keeper ended = *keeper;
    ::close(pidfd);
    ::munmap(stack, keeperSize);
    judgeEnd(ended, result);
    if (reach.versionError != 0)
        result.unheldFiles = refusalOf("Landlock version", reach.versionError);
    return result;
}
} // namespace ChildProcess
