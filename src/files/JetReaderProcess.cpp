#include "files/JetReaderProcess.h"

#include "files/ChildProcess.h"
#include "files/FileHandle.h"
#include "files/ListingErrors.h"
#include "files/ReaderSandbox.h"
#include "model/NumberedError.h"

#include <QDebug>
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

// Says which step the system refused, where that is known, so that the person (or whoever looks after the
// system) can tell a container's policy from a damaged installation.
NumberedError notSandboxed(const QString &path, const QString &refusal = {})
{
    if (refusal.isEmpty())
        return NumberedError(
            ErrorNumber::EngineError,
            QStringLiteral("The Jet reader's sandbox could not be set up on this system, so '%1' was not read.")
                .arg(path));
    return NumberedError(ErrorNumber::EngineError,
                         QStringLiteral("The Jet reader's sandbox could not be set up on this system (%2), so '%1' "
                                        "was not read.")
                             .arg(path, refusal));
}

// The sandbox library's word of why it could not shut the reader in, as plain printable text.
QString refusalOf(QByteArrayView line)
{
    const qsizetype end = line.indexOf('\n');
    QString refusal;
    for (const char c : line.first(end < 0 ? line.size() : end))
        refusal += c >= ' ' && c < 0x7f ? QLatin1Char(c) : QLatin1Char('?');
    return refusal;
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

// How a reader that never showed the sandbox's mark ended, where that tells something: a loader that could
// not start it, or a signal before it was shut in.
QString endBeforeTheMark(const ChildProcess::Result &result)
{
    using Outcome = ChildProcess::Result::Outcome;
    if (result.outcome == Outcome::Signalled)
        return QStringLiteral("the reader was ended by signal %1 before it was shut in").arg(result.code);
    if (result.outcome == Outcome::Exited && result.code != 0)
        return QStringLiteral("the reader ended with status %1 before it was shut in").arg(result.code);
    return {};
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
        throw notSandboxed(path, result.refusal);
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
    // Output that does not start with the sandbox's mark comes from a reader the sandbox never reached, or
    // from the sandbox library saying on one line why it could not shut the reader in.
    const QByteArrayView mark(ReaderSandbox::sealedMark.data(), qsizetype(ReaderSandbox::sealedMark.size()));
    const QByteArrayView unsealed(ReaderSandbox::unsealedMark.data(), qsizetype(ReaderSandbox::unsealedMark.size()));
    const auto reasonLength = qsizetype(ReaderSandbox::reasonLength);
    QByteArray start;
    QByteArray refusal;
    bool marked = false;
    std::exception_ptr thrown;
    const auto take = [&](QByteArrayView piece) {
        if (start.startsWith(unsealed)) {
            refusal += piece.first(std::min(piece.size(), reasonLength - refusal.size()));
            return !refusal.contains('\n') && refusal.size() < reasonLength;
        }
        if (!marked) {
            const qsizetype needed = std::min(mark.size() - start.size(), piece.size());
            start += piece.first(needed);
            piece = piece.sliced(needed);
            if (start.size() < mark.size())
                return true;
            if (start.startsWith(unsealed)) {
                refusal = start.sliced(unsealed.size());
                refusal += piece.first(std::min(piece.size(), reasonLength));
                return !refusal.contains('\n') && refusal.size() < reasonLength;
            }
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
    // Landlock only narrows the opens the loading filter allows, and the reading filter allows none, so a
    // system that refuses it still reads; whoever looks after the system hears that its policy did.
    if (!result.unheldFiles.isEmpty())
        qWarning("The Jet reader ran held by its system-call filters alone: Landlock could not limit its files on "
                 "this system (%s).",
                 qUtf8Printable(result.unheldFiles));
    throwIfCutShort(result, reader, path);
    if (!marked)
        throw notSandboxed(path, refusal.isEmpty() ? endBeforeTheMark(result) : refusalOf(refusal));
    if (thrown)
        std::rethrow_exception(thrown);
    if (result.outcome != ChildProcess::Result::Outcome::Exited || result.code != 0)
        throw ListingErrors::databaseDamaged(path);
}
} // namespace JetReaderProcess
