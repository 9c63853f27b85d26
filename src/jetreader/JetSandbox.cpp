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

#include <cerrno>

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

// No file right at all, where the kernel has Landlock; a kernel without it is left to the filter alone.
bool dropFileRights()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 0)
        return errno == ENOSYS || errno == EOPNOTSUPP;
    landlock_ruleset_attr rules{};
    rules.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    if (abi >= 2)
        rules.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &rules, sizeof rules, 0);
    if (ruleset < 0)
        return false;
    const bool restricted = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(static_cast<int>(ruleset));
    return restricted;
}

__attribute__((constructor)) void shutIn()
{
    ::close(ReaderSandbox::libraryDescriptor);
    loadConversion();
    // Landlock's ruleset is a descriptor of its own, made before the limit allows no more.
    const rlimit descriptors{ReaderSandbox::readerDescriptors, ReaderSandbox::readerDescriptors};
    if (!dropFileRights() || ::setrlimit(RLIMIT_NOFILE, &descriptors) != 0 || !ReaderSandbox::installReadingFilter())
        ::_exit(ReaderSandbox::notSandboxedStatus);
    const std::string_view mark = ReaderSandbox::sealedMark;
    if (::write(STDOUT_FILENO, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size()))
        ::_exit(ReaderSandbox::notSandboxedStatus);
}
} // namespace
