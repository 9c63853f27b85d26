/*
 * Builds the errors that reading and writing listings can end in and returns them, leaving the
 * throw to the caller. Most functions pair one error number with one sentence; fileSystemError
 * picks both from an errno value, and hands permission and memory failures on to cannotOpen and
 * outOfMemory, so that these read the same either way. No state is kept between calls.
 */
#include "files/ListingErrors.h"

#include "model/TextLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>

namespace ListingErrors {
NumberedError tableNotFound(const QString &name)
{
    return NumberedError(ErrorNumber::TableNotFound,
                         QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(name));
}

NumberedError databaseDamaged(const QString &path)
{
    return NumberedError(ErrorNumber::Corrupt,
                         QStringLiteral("The database '%1' is damaged and cannot be read.").arg(path));
}

// The message names the limit, not the rows found: with a limit of 3, FrameParser throws this at
// the fourth Row frame. It shares its number with overflow, so only the text tells the two apart.
NumberedError tooManyRows(std::size_t maxRows)
{
    return NumberedError(ErrorNumber::Overflow, QStringLiteral("The query gives more than %1 rows.").arg(maxRows));
}

NumberedError outOfMemory()
{
    // The literal's characters are built into the program, so making this QString takes no heap
    // memory just when there is none.
    return NumberedError(ErrorNumber::OutOfMemory, QStringLiteral("Out of memory."));
}

NumberedError textTooLong()
{
    return NumberedError(ErrorNumber::FieldTooSmall,
                         QStringLiteral("A text is longer than the %1 characters a field holds.").arg(MaxTextLength));
}

NumberedError fieldNotFound(const QString &field)
{
    return NumberedError(ErrorNumber::FieldNotFound,
                         QStringLiteral("Item '%1' not found in this collection.").arg(field));
}

// ListingColumns throws this for a null Key or Cat as well, while a null Desc reads as an empty
// text.
NumberedError typeMismatch(const QString &field)
{
    return NumberedError(ErrorNumber::TypeMismatch, QStringLiteral("Data type mismatch in field '%1'.").arg(field));
}

NumberedError overflow()
{
    return NumberedError(ErrorNumber::Overflow, QStringLiteral("Overflow: a number does not fit its field."));
}

NumberedError noCurrentRecord()
{
    return NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
}

NumberedError cannotOpen(const QString &path)
{
    return NumberedError(ErrorNumber::CannotOpen, QStringLiteral("The database engine cannot open the file '%1'. "
                                                                 "You may need permission to read or write it.")
                                                      .arg(path));
}

NumberedError diskError(const QString &path, int error)
{
    // Both values go into one arg call, so a "%2" within the path stays as it is and is not taken
    // for the place of the system's text.
    return NumberedError(ErrorNumber::DiskError, QStringLiteral("Disk or network error reading '%1' (%2).")
                                                     .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

NumberedError fileSystemError(const QString &path, int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        // A name whose bytes are not valid UTF-8 reaches the program with stand-ins for them, and no file has
        // that name.
        if (path.contains(QChar::ReplacementCharacter))
            return NumberedError(ErrorNumber::CannotOpen,
                                 QStringLiteral("The name '%1' holds bytes that are not valid UTF-8, so the file "
                                                "cannot be opened by that name. Rename the file and try again.")
                                     .arg(path));
        // A relative path is resolved against the current folder first. For /a/b/x the test is on
        // /a/b, and it also fails when /a/b is a plain file, which is how ENOTDIR arises.
        if (!QFileInfo(path).absoluteDir().exists())
            return NumberedError(ErrorNumber::PathNotFound,
                                 QStringLiteral("'%1' isn't a valid path: the folder does not exist.").arg(path));
        return NumberedError(ErrorNumber::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    case EACCES:
    case EPERM:
        return cannotOpen(path);
    case EROFS:
        return NumberedError(ErrorNumber::ReadOnly,
                             QStringLiteral("Cannot write '%1': the disk or folder is read-only.").arg(path));
    case ENOSPC:
    case EDQUOT: {
        // The folder is asked, not the file, because a file that could not be created has nothing
        // to ask about.
        struct statvfs disk = {};
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        // A disk can run out of file entries with bytes still free. A total of 0 entries means the
        // file system does not count them, so 0 free then says nothing and the plain message below
        // is used, as it is when statvfs fails.
        if (::statvfs(folder.constData(), &disk) == 0 && disk.f_favail == 0 && disk.f_files > 0)
            return NumberedError(ErrorNumber::DiskFull,
                                 QStringLiteral("Not enough space on disk: it has no room for another file."));
        return NumberedError(ErrorNumber::DiskFull, QStringLiteral("Not enough space on disk."));
    }
    case ENOMEM:
        return outOfMemory();
    default:
        // The system's own words are kept, so that an errno without a case here, such as EIO, can
        // still be told from others.
        return NumberedError(ErrorNumber::CannotOpen,
                             QStringLiteral("The database engine cannot open the file '%1' (%2).")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
}

NumberedError moreTextThanTheFile(const QString &path)
{
    return NumberedError(ErrorNumber::ResourceExceeded,
                         QStringLiteral("The rows of '%1' give more text than the file holds; it is not a file this "
                                        "program can read.")
                             .arg(path));
}

NumberedError readCancelled(const QString &path)
{
    return NumberedError(ErrorNumber::CancelSelected, QStringLiteral("Reading '%1' was cancelled.").arg(path));
}
} // namespace ListingErrors
