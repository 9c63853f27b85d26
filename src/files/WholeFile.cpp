#include "files/WholeFile.h"

#include "files/FileHandle.h"
#include "files/Files.h"
#include "files/ListingErrors.h"
#include "model/NumberedError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Hidden, beside the target, so that the rename that puts it in place stays on one file system.
QString temporaryBeside(const QString &target)
{
    const QString random = QString::number(QRandomGenerator::system()->generate64(), 16);
    // Short enough that a long target name still leaves a name the file system takes.
    const QString name = QFileInfo(target).fileName().left(200);
    return QFileInfo(target).dir().filePath(QLatin1Char('.') + name + QStringLiteral(".sorvix-") + random +
                                            QStringLiteral(".part"));
}

// 0, or the errno of the write that failed.
int writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        done += wrote;
    }
    return 0;
}
} // namespace

namespace WholeFile {
void write(Files &files, const QString &path, QByteArrayView bytes, int permissions)
{
    const QString target = files.linkTarget(path);
    const QString temporary = temporaryBeside(target);
    const QByteArray name = QFile::encodeName(temporary);
    {
        const FileHandle file(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     static_cast<mode_t>(permissions)));
        if (!file.isOpen())
            throw ListingErrors::fileSystemError(path, errno);
        if (const int error = writeAll(file.get(), bytes)) {
            ::unlink(name.constData());
            throw ListingErrors::fileSystemError(path, error);
        }
    }
    try {
        files.replace(temporary, target);
    } catch (const NumberedError &error) {
        ::unlink(name.constData());
        // The person knows the file by the name they gave, not by the one it was written to.
        throw NumberedError(error.number(), QString(error.description()).replace(temporary, path));
    }
}
} // namespace WholeFile
