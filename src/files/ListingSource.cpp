#include "files/ListingSource.h"

#include "files/SqliteApi.h"
#include "model/NumberedError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

qint64 readAt(int fd, char *into, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, static_cast<size_t>(size - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

namespace {
using Clock = std::chrono::steady_clock;

struct SourceFile
{
    sqlite3_file file;
    ListingSource *source;
};

ListingSource &sourceOf(sqlite3_file *file)
{
    return *reinterpret_cast<SourceFile *>(file)->source;
}

// The file is read as it is on disk; its log, if any, stays unused (a log with changes is refused beforehand).
void readAsRollbackFile(unsigned char *bytes, sqlite3_int64 offset, qint64 count)
{
    constexpr int writeVersion = 18, readVersion = 19, walVersion = 2, rollbackVersion = 1;
    if (offset > writeVersion || offset + count <= readVersion)
        return;
    unsigned char &write = bytes[writeVersion - offset];
    unsigned char &read = bytes[readVersion - offset];
    if (write == walVersion && read == walVersion)
        write = read = rollbackVersion;
}

int readSource(sqlite3_file *file, void *into, int amount, sqlite3_int64 offset)
{
    ListingSource &source = sourceOf(file);
    auto *bytes = static_cast<unsigned char *>(into);
    // Everything below the size measured at the start must be there; past it the engine takes zeros, as it does
    // from a file of its own.
    const qint64 expected = std::clamp<qint64>(source.size - offset, 0, amount);
    const auto start = Clock::now();
    const qint64 got = readAt(source.fd, reinterpret_cast<char *>(bytes), expected, offset);
    const int error = errno;
    *source.deadline += Clock::now() - start;
    if (got < 0) {
        source.readError = error;
        return SQLITE_IOERR_READ;
    }
    if (got < expected) {
        source.shrank = true;
        return SQLITE_IOERR_READ;
    }
    readAsRollbackFile(bytes, offset, got);
    if (got == amount)
        return SQLITE_OK;
    std::memset(bytes + got, 0, static_cast<std::size_t>(amount - got));
    return SQLITE_IOERR_SHORT_READ;
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    *size = sourceOf(file).size;
    return SQLITE_OK;
}

// Nothing is written, locked or synced: the file and its folder stay exactly as they were.
constexpr sqlite3_io_methods sourceMethods = {
    1,
    [](sqlite3_file *) { return SQLITE_OK; },
    readSource,
    [](sqlite3_file *, const void *, int, sqlite3_int64) { return SQLITE_READONLY; },
    [](sqlite3_file *, sqlite3_int64) { return SQLITE_READONLY; },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    fileSize,
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *, int *reserved) {
        *reserved = 0;
        return SQLITE_OK;
    },
    [](sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; },
    [](sqlite3_file *) { return 4096; },
    // Immutable: the engine looks for no journal or log of its own and takes no lock.
    [](sqlite3_file *) { return SQLITE_IOCAP_IMMUTABLE; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
} // namespace

SourceSystem::SourceSystem(const SqliteApi &api, ListingSource &source)
    : api_(api)
    , name_("sorvix-listing-" + QByteArray::number(reinterpret_cast<quintptr>(this), 16))
    , vfs_{{}, &source}
{
    const sqlite3_vfs *system = api.vfs_find(nullptr);
    if (!system)
        throw NumberedError(ErrorNumber::EngineError, QStringLiteral("The database engine has no file system."));
    vfs_.vfs = *system;
    vfs_.vfs.iVersion = 2;
    vfs_.vfs.szOsFile = sizeof(SourceFile);
    vfs_.vfs.pNext = nullptr;
    vfs_.vfs.zName = name_.constData();
    vfs_.vfs.xOpen = open;
    vfs_.vfs.xDelete = [](sqlite3_vfs *, const char *, int) { return SQLITE_IOERR_DELETE; };
    // A journal or log left beside the file was refused before the engine started: for the engine there is none.
    vfs_.vfs.xAccess = [](sqlite3_vfs *, const char *, int, int *exists) {
        *exists = 0;
        return SQLITE_OK;
    };
    vfs_.vfs.xFullPathname = [](sqlite3_vfs *, const char *name, int size, char *into) {
        std::strncpy(into, name, static_cast<std::size_t>(size));
        into[size - 1] = '\0';
        return SQLITE_OK;
    };
}

SourceSystem::~SourceSystem()
{
    if (installed_)
        api_.vfs_unregister(&vfs_.vfs);
}

int SourceSystem::install()
{
    const int rc = api_.vfs_register(&vfs_.vfs, 0);
    installed_ = rc == SQLITE_OK;
    return rc;
}

int SourceSystem::open(sqlite3_vfs *vfs, sqlite3_filename, sqlite3_file *file, int flags, int *outFlags)
{
    file->pMethods = nullptr;
    // Temporary files stay in memory; nothing but the listing is ever opened.
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0)
        return SQLITE_CANTOPEN;
    auto *own = reinterpret_cast<SourceFile *>(file);
    own->source = reinterpret_cast<Vfs *>(vfs)->source;
    own->file.pMethods = &sourceMethods;
    if (outFlags)
        *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}
