#include "files/Files.h"

#include "files/FileHandle.h"
#include "model/NumberedError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void throwFileError(const QString &path, int error = errno)
{
    throw NumberedError(
        ErrorNumber::FileAccess,
        QStringLiteral("Path/File access error: %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}
} // namespace

bool LocalFiles::exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

void LocalFiles::remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throwFileError(path);
}

bool LocalFiles::moveToTrash(const QString &path)
{
    struct stat info
    {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        throwFileError(path);
    // Where the person's own Trash cannot be made, Qt 6.4 moves the file into the current folder instead.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    return QFile::moveToTrash(path);
}

bool LocalFiles::syncToDisk(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

void LocalFiles::prepareReplacement(const QString &from, const QString &to)
{
    struct stat old
    {};
    const bool replacing = ::stat(QFile::encodeName(to).constData(), &old) == 0;
    // A folder, a named pipe, a device or a socket of that name is no listing to replace.
    if (replacing && !S_ISREG(old.st_mode))
        throw NumberedError(ErrorNumber::FileAccess,
                            QStringLiteral("Path/File access error: %1 is not a regular file").arg(to));
    // A rename ignores the target's mode, and root may write anything: the owner's write bit decides.
    if (replacing && (old.st_mode & S_IWUSR) == 0)
        throw NumberedError(ErrorNumber::ReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    // A file kept private stays private when it is replaced.
    if (replacing && !QFile::setPermissions(from, QFile::permissions(to)))
        throwFileError(from);
    if (!syncToDisk(from, false))
        throwFileError(from);
}

void LocalFiles::syncFolderOf(const QString &path)
{
    // A rename lasts only once the folder is on disk too.
    const QString folder = QFileInfo(path).absolutePath();
    if (!syncToDisk(folder, true))
        throwFileError(folder);
}

void LocalFiles::replace(const QString &from, const QString &to)
{
    prepareReplacement(from, to);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throwFileError(to);
    syncFolderOf(to);
}

bool LocalFiles::replaceVersion(const QString &from, const QString &to, const FileIdentity &expected)
{
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    const FileHandle old(::open(toName.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!old.isOpen())
        return false;
    // Another Sorvix replacing the same listing takes the same lock, and no save's clean-up takes the file while
    // it is held, even once it is out of place; other programs are caught by the checks.
    for (int wait = 0; ::flock(old.get(), LOCK_EX | LOCK_NB) != 0 && wait < 500; ++wait)
        ::usleep(10000);
    const auto isExpected = [&] { return FileIdentity::of(old.get()) == expected; };
    const auto isNamed = [&](const QByteArray &name) {
        struct stat named
        {
        }, held{};
        return ::stat(name.constData(), &named) == 0 && ::fstat(old.get(), &held) == 0 && named.st_dev == held.st_dev &&
               named.st_ino == held.st_ino;
    };
    if (!isExpected() || !isNamed(toName))
        return false;
    prepareReplacement(from, to);
    // Swapped in one step, the file taken out is the very one checked again: a rewrite in the last moment
    // before the swap is found, and the swap undone.
    if (::renameat2(AT_FDCWD, fromName.constData(), AT_FDCWD, toName.constData(), RENAME_EXCHANGE) == 0) {
        if (!isExpected() || !isNamed(fromName)) {
            if (::renameat2(AT_FDCWD, fromName.constData(), AT_FDCWD, toName.constData(), RENAME_EXCHANGE) != 0)
                throwFileError(to);
            return false;
        }
        if (::unlink(fromName.constData()) != 0 && errno != ENOENT)
            throwFileError(from);
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // A file system that cannot swap: a rewrite in the moment before the rename is found afterwards on the
        // file taken out of place, which is still open here, and put back.
        if (std::rename(fromName.constData(), toName.constData()) != 0)
            throwFileError(to);
        if (!isExpected()) {
            putBack(old.get(), from, to);
            return false;
        }
    } else {
        throwFileError(to);
    }
    syncFolderOf(to);
    return true;
}

void LocalFiles::putBack(int fd, const QString &beside, const QString &to)
{
    struct stat held
    {};
    const QByteArray name = QFile::encodeName(beside);
    FileHandle copy(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (::fstat(fd, &held) != 0 || !copy.isOpen())
        throwFileError(beside);
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwFileError(to);
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(copy.get(), block + done, static_cast<size_t>(got - done), at + done);
            if (put < 0 && errno != EINTR)
                throwFileError(beside);
            done += put > 0 ? put : 0;
        }
        at += got;
    }
    if (::fchmod(copy.get(), held.st_mode & 07777) != 0 || ::fsync(copy.get()) != 0)
        throwFileError(beside);
    if (std::rename(name.constData(), QFile::encodeName(to).constData()) != 0)
        throwFileError(to);
    syncFolderOf(to);
}

QStringList LocalFiles::namesIn(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        throwFileError(folder, ENOENT);
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void LocalFiles::removeUnlessHeld(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const FileHandle file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    // Removed while locked, so that no writer can take it up in between.
    if (file.isOpen() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
        (void)::unlink(name.constData());
}

QString LocalFiles::linkTarget(const QString &path)
{
    QFileInfo file(path);
    if (!file.isSymLink())
        return path;
    // A chain of links is followed to its end; one that goes round in circles is left for the write to fail on.
    for (int hops = 0; file.isSymLink() && hops < 40; ++hops)
        file = QFileInfo(file.symLinkTarget());
    return file.isSymLink() ? path : file.absoluteFilePath();
}
