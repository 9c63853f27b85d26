#include "files/JetReaderProcess.h"

#include "files/ChildProcess.h"
#include "files/FileHandle.h"
#include "files/ListingErrors.h"
#include "files/ReaderSandbox.h"
#include "model/NumberedError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>

namespace JetReaderProcess {
namespace {
// Generous for a listing of the largest tree, far below what a runaway libmdb reaches. The reader holds
// descriptors 0 to 3 while it loads, and the loader one more for each library it opens.
const ChildProcess::Limits readerLimits{256u << 20, 3, std::chrono::seconds(5), qsizetype(64) << 20, 5};
// The reader holds the whole file in memory, within its address space; no listing comes near.
constexpr qint64 maxFileBytes = qint64(128) << 20;

NumberedError notStarted(const QString &reader)
{
    return NumberedError(ErrorNumber::EngineError,
                         QStringLiteral("The Jet reader '%1' could not be started.").arg(reader));
}

NumberedError notSandboxed(const QString &path)
{
    return NumberedError(
        ErrorNumber::EngineError,
        QStringLiteral("The Jet reader's sandbox could not be set up on this system, so '%1' was not read.").arg(path));
}

NumberedError cutOff(const QString &path, const QString &limit)
{
    return NumberedError(ErrorNumber::ResourceExceeded, QStringLiteral("Reading '%1' was cut off after %2; it is "
                                                                       "not a file this program can read in time.")
                                                            .arg(path, limit));
}

// Opened without blocking, so that a named pipe does not hold the window; the reader then waits on it itself.
FileHandle openForReader(const QString &path)
{
    FileHandle file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status = {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0)
        throw ListingErrors::fileSystemError(path, errno);
    if (S_ISREG(status.st_mode) && status.st_size > maxFileBytes)
        throw NumberedError(ErrorNumber::ResourceExceeded,
                            QStringLiteral("'%1' is larger than %2 MB, more than any listing holds.")
                                .arg(path, QString::number(maxFileBytes >> 20)));
    ::fcntl(file.get(), F_SETFL, O_RDONLY);
    return file;
}

// Throws what a reader's end means when it was cancelled, never started, left unsandboxed or cut off by its
// limits; returns for a reader that ran its course, so that its output decides.
void throwIfCutShort(const ChildProcess::Result &result, const QString &reader, const QString &path)
{
    using Outcome = ChildProcess::Result::Outcome;
    switch (result.outcome) {
    case Outcome::Cancelled:
        throw ListingErrors::readCancelled(path);
    case Outcome::NotStarted:
        throw notStarted(reader);
    case Outcome::NotSandboxed:
        throw notSandboxed(path);
    case Outcome::TimedOut:
        throw cutOff(path, QStringLiteral("%1 seconds")
                               .arg(std::chrono::duration_cast<std::chrono::seconds>(readerLimits.wallClock).count()));
    case Outcome::Signalled:
        if (result.code == SIGXCPU)
            throw cutOff(path, QStringLiteral("%1 seconds of work").arg(readerLimits.cpuSeconds));
        break;
    case Outcome::Exited:
    case Outcome::OutputTooLong:
    case Outcome::Refused:
        break;
    }
}
} // namespace

void read(const QString &reader, const QString &path, const QStringList &arguments,
          const std::function<bool(QByteArrayView)> &frames, std::stop_token stop)
{
    const FileHandle file = openForReader(path);
    const QFileInfo program(reader);
    if (!program.isFile() || !program.isExecutable())
        throw notStarted(reader);
    const QString library = program.dir().filePath(QString::fromLatin1(sandboxLibrary));
    const FileHandle preload(::open(QFile::encodeName(library).constData(), O_RDONLY | O_CLOEXEC));
    // The loader's cache and the system's libraries, the interpreter among them, and the sandbox library.
    const QStringList libraries{QStringLiteral("/lib"), QStringLiteral("/lib64"), QStringLiteral("/usr/lib"),
                                QStringLiteral("/usr/lib64")};
    ChildProcess::Sandbox sandbox{file.get(), preload.get(), ReaderSandbox::loadingFilter(),
                                  QStringList{QStringLiteral("/etc/ld.so.cache"), library}, libraries};
    if (!preload.isOpen() || sandbox.filter.empty())
        throw notSandboxed(path);

    // A person who can cancel decides how long a slow disk may take; only the reader's own work is limited then.
    ChildProcess::Limits limits = readerLimits;
    if (stop.stop_possible())
        limits.wallClock = {};
    // Output that does not start with the sandbox's mark comes from a reader the sandbox never reached.
    const QByteArrayView mark(ReaderSandbox::sealedMark.data(), qsizetype(ReaderSandbox::sealedMark.size()));
    QByteArray start;
    bool marked = false;
    std::exception_ptr thrown;
    const auto take = [&](QByteArrayView piece) {
        if (!marked) {
            const qsizetype needed = std::min(mark.size() - start.size(), piece.size());
            start += piece.first(needed);
            piece = piece.sliced(needed);
            if (start.size() < mark.size())
                return true;
            if (start != mark)
                return false;
            marked = true;
        }
        try {
            return piece.isEmpty() || frames(piece);
        } catch (...) {
            thrown = std::current_exception();
            return false;
        }
    };
    const ChildProcess::Result result = ChildProcess::run(reader, arguments, limits, sandbox, std::move(stop), take);
    throwIfCutShort(result, reader, path);
    if (!marked)
        throw notSandboxed(path);
    if (thrown)
        std::rethrow_exception(thrown);
    if (result.outcome != ChildProcess::Result::Outcome::Exited || result.code != 0)
        throw ListingErrors::databaseDamaged(path);
}
} // namespace JetReaderProcess
