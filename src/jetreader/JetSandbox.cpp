// libsorvix-jet-sandbox.so: preloaded into the Jet reader by the program that starts it
// (platform/ReaderSandbox.h). Its constructor runs once the loader is done and before the reader's own
// code: it loads what libmdb would load lazily, then shuts the process in.
#include "platform/ReaderSandbox.h"

#include <iconv.h>
#include <linux/landlock.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {
// Every character set libmdb may name for a Jet 3 file's code page, and Jet 4's UCS-2LE: their iconv
// modules are loaded now, and stay loaded because the handles stay open, so that opening a conversion
// later reads no file.
constexpr const char *characterSets[] = {
    "UCS-2LE",      "CP1252",       "IBM437",       "UTF-7",        "EUC-KR",       "EUC-CN",       "ISO-8859-15",
    "ISO-8859-13",  "ISO-8859-9",   "ISO-8859-8",   "ISO-8859-7",   "ISO-8859-6",   "ISO-8859-5",   "ISO-8859-4",
    "ISO-8859-3",   "ISO-8859-2",   "ISO-8859-1",   "KOI8-U",       "EUC-JP",       "KOI8-R",       "UTF-32BE",
    "UTF-32LE",     "CP1361",       "WINDOWS-1258", "WINDOWS-1257", "WINDOWS-1256", "WINDOWS-1255", "WINDOWS-1254",
    "WINDOWS-1253", "WINDOWS-1252", "WINDOWS-1251", "WINDOWS-1250", "UTF-16BE",     "UTF-16LE",     "BIG5-HKSCS",
    "BIG-5",        "WINDOWS-936",  "SHIFT-JIS",    "WINDOWS-874",  "IBM869",       "IBM866",       "IBM865",
    "IBM862",       "IBM861",       "IBM860",       "IBM855",       "IBM852",       "IBM850",
};

void loadConversions()
{
    for (const char *set : characterSets) {
        iconv_open(set, "UTF-8");
        iconv_open("UTF-8", set);
    }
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
    loadConversions();
    // Landlock's ruleset is a descriptor of its own, made before the limit allows no more.
    const rlimit descriptors{ReaderSandbox::readerDescriptors, ReaderSandbox::readerDescriptors};
    if (!dropFileRights() || ::setrlimit(RLIMIT_NOFILE, &descriptors) != 0 || !ReaderSandbox::installReadingFilter())
        ::_exit(ReaderSandbox::notSandboxedStatus);
    const std::string_view mark = ReaderSandbox::sealedMark;
    if (::write(STDOUT_FILENO, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size()))
        ::_exit(ReaderSandbox::notSandboxedStatus);
}
} // namespace
