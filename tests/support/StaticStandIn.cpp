// A reader that is not one, linked statically so that the sandbox library is never loaded into it: only
// what its starter set up holds it. It claims the sandbox's mark (or says why it could not be shut in), acts under the
// name it is started by, and then answers with a well-formed output that holds no table, so that an act that got
// through shows as a file that is no listing, and one that was stopped as a damaged file.
#include "files/ReaderSandbox.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <string_view>

int main(int, char *argv[])
{
    const std::string self = argv[0];
    const std::size_t slash = self.rfind('/');
    const std::string what = self.substr(slash + 1);
    const std::string other = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/other";
    if (what == "unsealed") {
        // As the sandbox library says that it could not shut the reader in.
        const std::string_view refusal = "\x7funsealed descriptor limit: Invalid argument\n";
        ::write(STDOUT_FILENO, refusal.data(), refusal.size());
        return ReaderSandbox::notSandboxedStatus;
    }
    const std::string_view mark = ReaderSandbox::sealedMark;
    ::write(STDOUT_FILENO, mark.data(), mark.size());
    if (what == "pdeathsig") {
        ::prctl(PR_SET_PDEATHSIG, 0);
    } else if (what == "exec") {
        // Once more, under a name that only answers.
        char *const again[] = {const_cast<char *>("answer"), nullptr};
        ::execv("/proc/self/exe", again);
    } else if (what == "open") {
        if (::open(other.c_str(), O_RDONLY) < 0)
            return 3;
    } else if (what == "keep") {
        // Out of reach of the window's death, with a child of its own, for as long as nobody ends them.
        ::prctl(PR_SET_PDEATHSIG, 0);
        ::fork();
        ::sleep(60);
    }
    const char end[] = {'E', 0, 0, 0, 0};
    ::write(STDOUT_FILENO, end, sizeof end);
    return 0;
}
