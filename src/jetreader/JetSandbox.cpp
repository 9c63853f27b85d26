// libsorvix-jet-sandbox.so: preloaded into the Jet reader by the program that starts it
// (files/ReaderSandbox.h). Its constructor runs once the loader is done and before the reader's own
// code: it loads what libmdb would load lazily, then shuts the process in.
#include "files/ReaderSandbox.h"
#include "jetreader/JetHeader.h"

// mdbtools.h includes glib inside its extern "C" block, which glib's C++ parts do not survive.
#include <glib.h>
#include <mdbtools.h>

#include <linux/landlock.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {
// Opens, through libmdb's own set-up, the text conversion it will use for the file on standard input: it
// goes by the version and the code page in the file's header alone. Its handles are never closed, so that
// iconv's module stays loaded and the reader's own set-up later reads no file. A header that cannot be read is
// left to the reader, which then finds no conversion it may load.
void loadConversion()
{
    unsigned char header[0x18 + 128];
    if (::pread(STDIN_FILENO, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return;
    MdbFile file{};
    MdbHandle mdb{};
    file.jet_version = static_cast<guint32>(header[0x14] | header[0x15] << 8 | header[0x16] << 16 |
                                            static_cast<guint32>(header[0x17]) << 24);
    mdb.f = &file;
    if (file.jet_version == MDB_VER_JET3) {
        cipherJetHeader(header + 0x18, 126);
        file.code_page = static_cast<guint16>(header[0x3c] | header[0x3d] << 8);
    }
    mdb_iconv_init(&mdb);
}

// No file right at all, where the system lets the reader have Landlock. Landlock only backs up the reading
// filter, which allows no open at all: a kernel without it, a container's filter that refuses it, or a
// process already holding as many rulesets as the kernel stacks leave the reader to that filter.
void dropFileRights()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 0)
        return;
    landlock_ruleset_attr rules{};
    rules.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    if (abi >= 2)
        rules.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &rules, sizeof rules, 0);
    if (ruleset < 0)
        return;
    ::syscall(SYS_landlock_restrict_self, ruleset, 0);
    ::close(static_cast<int>(ruleset));
}

// Says on the output which step could not be taken and why, in place of the mark, and ends the reader.
[[noreturn]] void refuse(const char *step)
{
    const std::string_view error = ::strerror(errno);
    char line[ReaderSandbox::reasonLength];
    std::size_t length = 0;
    for (const std::string_view part :
         {ReaderSandbox::unsealedMark, std::string_view(step), std::string_view(": "), error, std::string_view("\n")}) {
        const std::size_t taken = std::min(part.size(), sizeof line - length);
        std::memcpy(line + length, part.data(), taken);
        length += taken;
    }
    line[length - 1] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, length);
    ::_exit(ReaderSandbox::notSandboxedStatus);
}

__attribute__((constructor)) void shutIn()
{
    ::close(ReaderSandbox::libraryDescriptor);
    loadConversion();
    // Landlock's ruleset is a descriptor of its own, made before the limit allows no more.
    const rlimit descriptors{ReaderSandbox::readerDescriptors, ReaderSandbox::readerDescriptors};
    dropFileRights();
    if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0)
        refuse("descriptor limit");
    if (!ReaderSandbox::installReadingFilter())
        refuse("system-call filter");
    const std::string_view mark = ReaderSandbox::sealedMark;
    if (::write(STDOUT_FILENO, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size()))
        ::_exit(ReaderSandbox::notSandboxedStatus);
}
} // namespace
