#include "support/SandboxSupport.h"

#include <linux/filter.h>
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
} // namespace SandboxSupport
