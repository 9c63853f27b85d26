#include "files/ListingLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString lockFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QString folder = runtime + QStringLiteral("/sorvix");
    // The person's own: nobody else's program may take or fake a lock there.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info
    {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return {};
    if ((info.st_mode & 077) != 0)
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

std::optional<pid_t> holderOf(int fd)
{
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    bool ok = false;
    const long pid = QByteArray(text, got > 0 ? got : 0).trimmed().toLong(&ok);
    return ok && pid > 0 ? std::optional<pid_t>(static_cast<pid_t>(pid)) : std::nullopt;
}

bool isNamed(int fd, const QByteArray &name)
{
    struct stat named
    {
    }, held{};
    return ::stat(name.constData(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}
} // namespace

ListingLock::ListingLock(const QString &listing, const QString &file, FileHandle handle)
    : listing_(listing)
    , file_(file)
    , handle_(std::move(handle))
{}

ListingLock::~ListingLock()
{
    // Removed while still locked, so that no other program takes up the file on its way out.
    ::unlink(QFile::encodeName(file_).constData());
}

QString ListingLock::keyOf(const QString &listing)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(listing));
}

ListingLock::Taken ListingLock::take(const QString &listing)
{
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return {};
    const QString path = keyOf(listing);
    const QString file =
        folder + QLatin1Char('/') +
        QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex()) +
        QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(file);
    // A file removed by the program that held it, between its opening and its locking here, is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        FileHandle handle(::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!handle.isOpen())
            return {};
        if (::flock(handle.get(), LOCK_EX | LOCK_NB) != 0) {
            const std::optional<pid_t> holder = holderOf(handle.get());
            // This very program holds it (another of its own windows on the same listing).
            if (holder == ::getpid())
                return {};
            return {nullptr, holder.value_or(0)};
        }
        if (!isNamed(handle.get(), name))
            continue;
        const QByteArray pid = QByteArray::number(::getpid()) + '\n';
        if (::ftruncate(handle.get(), 0) != 0 ||
            ::pwrite(handle.get(), pid.constData(), static_cast<size_t>(pid.size()), 0) != pid.size())
            return {};
        return {std::unique_ptr<ListingLock>(new ListingLock(path, file, std::move(handle))), std::nullopt};
    }
    return {};
}
