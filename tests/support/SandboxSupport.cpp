#include "support/SandboxSupport.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace SandboxSupport {
namespace {
// Runs step in a forked child, which only makes system calls; the errno it failed with, or 0.
template<typename Step>
int inChild(Step step)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ? errno : step());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return errno;
    return WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
}
} // namespace

std::string whyNoSystemCallFilter()
{
    static const int error = inChild([] {
        sock_filter allowAll = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
        const sock_fprog program{1, &allowAll};
        return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0 ? 0 : errno;
    });
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

bool landlockHolds(const char *file)
{
    return inChild([file] {
               const landlock_ruleset_attr rules{LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_EXECUTE};
               const long ruleset = ::syscall(SYS_landlock_create_ruleset, &rules, sizeof rules, 0);
               const int held = ::open(file, O_PATH | O_CLOEXEC);
               const landlock_path_beneath_attr rule{LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_EXECUTE, held};
               return ruleset >= 0 && held >= 0 &&
                              ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0 &&
                              ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0
                          ? 0
                          : 1;
           }) == 0;
}
} // namespace SandboxSupport
