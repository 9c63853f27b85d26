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

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {
// Frames are gathered here and written in large pieces, without the C library's streams, which ask the
// sandbox for more than writing.
std::string pending;

void flush()
{
    for (std::size_t at = 0; at < pending.size();) {
        const ssize_t written = ::write(STDOUT_FILENO, pending.data() + at, pending.size() - at);
        if (written <= 0)
            break;
        at += static_cast<std::size_t>(written);
    }
    pending.clear();
}

void answer()
{
    flush();
    const char end[] = {'E', 0, 0, 0, 0};
    ::write(STDOUT_FILENO, end, sizeof end);
}

// A frame as the reader writes it.
void frame(char kind, std::string_view payload = {})
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    const char header[] = {kind, static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                           static_cast<char>(size >> 24)};
    pending.append(header, sizeof header);
    pending.append(payload);
    if (pending.size() >= std::size_t(1) << 16)
        flush();
}

void integer(long long value)
{
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned long long>(value) >> (8 * i));
    frame('I', std::string_view(bytes, sizeof bytes));
}

// A listing of that many categories, the first its title, whose Category table has that many columns besides
// its own, each holding a text in every row; an empty Item table.
void wideListing(int categories, int unused, std::string_view text)
{
    frame('T', "Category");
    frame('C', "Key");
    for (int column = 0; column < unused; ++column)
        frame('C', "Unused" + std::to_string(column));
    frame('C', "Desc");
    frame('C', "SX_Valid_Table");
    for (int row = 0; row < categories; ++row) {
        frame('R');
        integer(row + 1);
        for (int column = 0; column < unused; ++column)
            frame('S', text);
        frame('S', "Category " + std::to_string(row + 1));
        integer(row == 0 ? 1 : 0);
    }
    frame('T', "Item");
    frame('C', "Cat");
    frame('C', "Desc");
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
    } else if (what == "repeat") {
        // The same table again and again, each time with rows up to the limit.
        for (int again = 0; again < 20; ++again) {
            frame('T', "Category");
            frame('C', "Key");
            frame('C', "Desc");
            frame('C', "SX_Valid_Table");
            for (int row = 0; row < 32767; ++row) {
                frame('R');
                integer(row + 1);
                frame('S', "A category");
                integer(1);
            }
        }
    } else if (what == "columns") {
        wideListing(1000, 3000, "unused text");
    } else if (what == "text") {
        wideListing(1, 0, {});
        frame('R');
        integer(1);
        frame('S', std::string(std::size_t(60) << 20, 'x'));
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
