/*
 * Carries out the listing commands' file operations on the local disk, turning a failed removal or
 * rename into a FileAccess error with the path and the system's reason.
 */
#include "platform/Files.h"

#include "platform/NumberedError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {
[[noreturn]] void throwFileError(const QString &path)
{
    throw NumberedError(
        ErrorNumber::FileAccess,
        QStringLiteral("Path/File access error: %1 (%2)").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}
} // namespace

bool LocalFiles::exists(const QString &path)
{
    const QFileInfo info(path);
    // Links are followed, so one that leads nowhere counts as absent, as a folder does.
    return info.exists() && !info.isDir();
}

void LocalFiles::remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        throwFileError(path);
}

void LocalFiles::replace(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throwFileError(to);
}
