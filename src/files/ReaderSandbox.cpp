#include "files/ReaderSandbox.h"

#include "files/FileHandle.h"

#include <seccomp.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>

#include <memory>

namespace ReaderSandbox {
namespace {
struct ReleaseFilter
{
    void operator()(void *filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, ReleaseFilter>;

// The whole process where the kernel can, else the thread, which for a reader is the whole process: it
// cannot start another.
Filter newFilter()
{
    return Filter(seccomp_init(seccomp_api_get() >= 3 ? SCMP_ACT_KILL_PROCESS : SCMP_ACT_KILL));
}

bool allow(scmp_filter_ctx filter, int call)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

// Reading the file on standard input, writing standard output and error, memory and the end; and asking
// its own and its parent's number, which tells nothing and which a failing library asks before it aborts.
// Memory is made executable only while the loader maps the libraries.
bool allowReading(scmp_filter_ctx filter, bool loading)
{
    for (const int call : {SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(exit),
                           SCMP_SYS(exit_group), SCMP_SYS(getpid), SCMP_SYS(getppid)}) {
        if (!allow(filter, call))
            return false;
    }
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)}) {
        if (loading ? !allow(filter, call)
                    : seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) != 0)
            return false;
    }
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(read), 1, SCMP_A0(SCMP_CMP_EQ, 0)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(lseek), 1, SCMP_A0(SCMP_CMP_EQ, 0)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 1)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, 2)) == 0;
}

// What the dynamic loader, the C library's start and the sandbox library need on top: files opened only
// for reading (Landlock keeps them to the libraries), the thread set-up, the calls that set up the reading
// filter and Landlock, the program's own path that a static C library reads at its start, and the one exec
// that starts the reader: the program's descriptor is gone after it.
// No other prctl, so nothing clears the parent-death signal.
bool allowLoading(scmp_filter_ctx filter)
{
    for (const int call :
         {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(lseek),
          SCMP_SYS(access), SCMP_SYS(arch_prctl), SCMP_SYS(set_tid_address), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
          SCMP_SYS(getrandom), SCMP_SYS(futex), SCMP_SYS(readlink), SCMP_SYS(seccomp),
          SCMP_SYS(landlock_create_ruleset), SCMP_SYS(landlock_restrict_self)}) {
        if (!allow(filter, call))
            return false;
    }
    constexpr scmp_datum_t changing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NO_NEW_PRIVS)) ==
               0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(execveat), 2, SCMP_A0(SCMP_CMP_EQ, programDescriptor),
                            SCMP_A4(SCMP_CMP_EQ, AT_EMPTY_PATH)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, changing, 0)) ==
               0 &&
           seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0)) == 0;
}
} // namespace

std::vector<sock_filter> loadingFilter()
{
    const Filter filter = newFilter();
    if (!filter || !allowReading(filter.get(), true) || !allowLoading(filter.get()))
        return {};
    const FileHandle program(::memfd_create("reader-filter", MFD_CLOEXEC));
    if (!program.isOpen() || seccomp_export_bpf(filter.get(), program.get()) != 0)
        return {};
    const off_t size = ::lseek(program.get(), 0, SEEK_END);
    if (size <= 0 || size % sizeof(sock_filter) != 0)
        return {};
    std::vector<sock_filter> instructions(static_cast<std::size_t>(size) / sizeof(sock_filter));
    if (::pread(program.get(), instructions.data(), static_cast<std::size_t>(size), 0) != size)
        return {};
    return instructions;
}

bool installReadingFilter()
{
    const Filter filter = newFilter();
    if (!filter || !allowReading(filter.get(), false))
        return false;
    // The library gives the kernel's error as its result, and leaves errno as it finds it.
    const int loaded = seccomp_load(filter.get());
    if (loaded != 0)
        errno = -loaded;
    return loaded == 0;
}
} // namespace ReaderSandbox
