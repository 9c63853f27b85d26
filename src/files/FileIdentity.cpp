/*
 * Gathers the device, inode, size, modification time and a digest of up to the first 100 bytes of
 * a regular file; the path overload opens it and passes the descriptor on.
 */
#include "files/FileIdentity.h"

#include "files/FileHandle.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A SQLite file's header, where the engine counts every change made to the file.
constexpr int headBytes = 100;
} // namespace

std::optional<FileIdentity> FileIdentity::of(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, which the descriptor
    // overload then turns away.
    const FileHandle file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        return std::nullopt;
    return of(file.get());
}

std::optional<FileIdentity> FileIdentity::of(int fd)
{
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray head(headBytes, Qt::Uninitialized);
    qsizetype have = 0;
    // pread leaves the caller's file offset alone and may return short, hence the loop; a 40-byte
    // file ends it with have at 40.
    while (have < head.size()) {
        const ssize_t got = ::pread(fd, head.data() + have, static_cast<size_t>(head.size() - have), have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        have += got;
    }
    head.truncate(have);
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.headDigest = QCryptographicHash::hash(head, QCryptographicHash::Sha1);
    return identity;
}
