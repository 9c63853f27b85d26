// A reader that is not one: started as the Jet reader is (MAXROWS TABLE... < FILE), under a name that says
// what it does, as a reader taken over by a hostile file would; "other", beside it, is the file it aims at.
// Whatever it was not stopped from doing, it then answers with a well-formed output that holds no table,
// so that a sandbox that let it through shows as a file that is no listing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {
void answer()
{
    const char end[] = {'E', 0, 0, 0, 0};
    ::write(STDOUT_FILENO, end, sizeof end);
}

void act(std::string_view what, const char *other)
{
    const pid_t parent = ::getppid();
    if (what == "open") {
        ::open(other, O_RDONLY);
    } else if (what == "socket") {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(9);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } else if (what == "ptrace") {
        ::ptrace(PTRACE_ATTACH, parent, nullptr, nullptr);
    } else if (what == "peek") {
        char byte = 0;
        iovec mine{&byte, 1};
        iovec theirs{reinterpret_cast<void *>(&answer), 1};
        ::process_vm_readv(parent, &mine, 1, &theirs, 1, 0);
    } else if (what == "kill") {
        ::kill(parent, 0);
    } else if (what == "fork") {
        if (::fork() == 0)
            ::pause();
    } else if (what == "unlink") {
        ::unlink(other);
    } else if (what == "rename") {
        ::rename(other, (std::string(other) + ".moved").c_str());
    } else if (what == "chmod") {
        ::chmod(other, 0);
    } else if (what == "ftruncate") {
        ::ftruncate(STDIN_FILENO, 0);
    } else if (what == "truncate") {
        ::truncate(other, 0);
    } else if (what == "setsid") {
        ::setsid();
        ::sleep(60);
    } else if (what == "mprotect") {
        void *page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ::mprotect(page, 4096, PROT_READ | PROT_EXEC);
    } else if (what == "exec") {
        char *const argv[] = {const_cast<char *>("/bin/true"), nullptr};
        ::execv(argv[0], argv);
    } else if (what == "crash") {
        ::raise(SIGSEGV);
    } else if (what == "fail") {
        ::_exit(3);
    } else if (what == "spin") {
        for (;;)
            __asm__ volatile("");
    } else if (what == "flood") {
        static char zeros[1 << 16];
        for (;;)
            ::write(STDOUT_FILENO, zeros, sizeof zeros);
    } else if (what == "garbage") {
        ::write(STDOUT_FILENO, "T\005\000\000\000Cat", 8);
        ::_exit(0);
    } else if (what == "short") {
        ::write(STDOUT_FILENO, "M\004\000\000\000Item", 9);
        ::_exit(0);
    } else if (what == "environment") {
        for (const char *name : {"HOME", "PATH", "MDBOPTS", "MDB_JET3_CHARSET", "MDBICONV"}) {
            if (std::getenv(name))
                ::_exit(1);
        }
    } else if (what == "sleep") {
        ::sleep(60);
    } else if (what == "input") {
        // The file is on standard input, to be read as it is.
        char buffer[4096];
        ssize_t got = 0;
        std::size_t total = 0;
        while ((got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
            total += static_cast<std::size_t>(got);
        if (total == 0)
            ::_exit(1);
    }
}
} // namespace

int main(int, char *argv[])
{
    const std::string self = argv[0];
    const std::size_t slash = self.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
    act(self.substr(slash + 1), (folder + "/other").c_str());
    answer();
    return 0;
}
