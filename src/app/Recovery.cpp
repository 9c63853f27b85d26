#include "app/Recovery.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "app/RecoveryCopy.h"
#include "model/NumberedError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString copySuffix = QStringLiteral(".copy");
const QString lockSuffix = QStringLiteral(".lock");
const QString partSuffix = QStringLiteral(".copy.part");
const QString damagedSuffix = QStringLiteral(".damaged");
const QString folderLockName = QStringLiteral("folder.lock");

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void throwFileError(const QString &path, int error = errno)
{
    throw NumberedError(ErrorNumber::FileAccess,
                        QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

void removeFile(const QString &path)
{
    if (::unlink(nameOf(path).constData()) != 0 && errno != ENOENT)
        throwFileError(path);
}

// For another program's files: what cannot be removed is simply found again at the next start.
void removeLeft(const QString &path)
{
    ::unlink(nameOf(path).constData());
}

bool exists(const QString &path)
{
    struct stat info
    {};
    return ::lstat(nameOf(path).constData(), &info) == 0;
}

// The folder and any missing folders above it, private to the person, as the desktop's state folders are.
void makeFolder(const QString &folder)
{
    QString path;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (::mkdir(nameOf(path).constData(), 0700) != 0 && errno != EEXIST)
            throwFileError(path);
    }
}

void syncFolder(const QString &folder)
{
    const FileHandle dir(::open(nameOf(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen() || ::fsync(dir.get()) != 0)
        throwFileError(folder);
}

// Opens a lock file, making it when missing, and takes its lock without waiting: an empty handle when
// another program holds it.
FileHandle takeLock(const QString &path, int flags = 0)
{
    FileHandle file(::open(nameOf(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0600));
    if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return file;
}

// Held while a program takes a lock of its own, looks for leftovers or removes a lock file, so that a lock
// file is never seen between its making and its locking, nor a copy without its lock file.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : file_(::open(nameOf(folder + QLatin1Char('/') + folderLockName).constData(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        while (file_.isOpen() && ::flock(file_.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }

private:
    FileHandle file_;
};

// The bytes of a copy, read as an untrusted file; nothing when it went meanwhile.
std::optional<QByteArray> readCopy(const QString &path)
{
    const FileHandle file(::open(nameOf(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno == ENOENT)
            return std::nullopt;
        throwFileError(path);
    }
    struct stat info
    {};
    if (::fstat(file.get(), &info) != 0)
        throwFileError(path);
    if (!S_ISREG(info.st_mode))
        throw NumberedError(ErrorNumber::Corrupt, QStringLiteral("It is not a regular file"));
    if (info.st_size > RecoveryCopy::maxFileSize)
        throw NumberedError(ErrorNumber::Corrupt, QStringLiteral("It is larger than any recovery copy"));
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwFileError(path);
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}
} // namespace

struct Recovery::Leftover
{
    QString copy;
    QString lockFile;
    FileHandle lock;
    RecoveryCopy::Snapshot snapshot;

    // The copy and its lock file go; the lock goes with the handle.
    void remove(const QString &folder)
    {
        const FolderLock guard(folder);
        removeLeft(copy);
        removeLeft(copy.chopped(copySuffix.size()) + partSuffix);
        removeLeft(lockFile);
    }
};

Recovery::Recovery(MainState &state, const QString &folder)
    : state_(state)
    , folder_(folder)
    , id_(QStringLiteral("%1-%2")
              .arg(::getpid())
              .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')))
{
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { keepNow(); });
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);
}

Recovery::~Recovery()
{
    worker_.waitForDone();
}

QString Recovery::standardFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The desktop's rules ignore a relative path here.
    const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/sorvix"));
}

QString Recovery::ownFile(const QString &suffix) const
{
    return folder_ + QLatin1Char('/') + id_ + suffix;
}

bool Recovery::hasWork() const
{
    return !state_.bSaved || state_.lstSelected.count() > 0;
}

void Recovery::stateChanged()
{
    lastChange_ = QDateTime::currentMSecsSinceEpoch();
    if (!hasWork())
        keepNow();
    else if (!timer_.isActive())
        timer_.start();
}

void Recovery::keepNow()
{
    keep(nullptr);
}

void Recovery::keep(const std::shared_ptr<Leftover> &replaced)
{
    timer_.stop();
    if (hasWork()) {
        std::shared_ptr<RecoveryCopy::Snapshot> snapshot;
        {
            const std::lock_guard<std::mutex> lock(spareLock_);
            snapshot = std::exchange(spare_, nullptr);
        }
        if (!snapshot)
            snapshot = std::make_shared<RecoveryCopy::Snapshot>();
        RecoveryCopy::take(state_, lastChange_, *snapshot);
        copyKept_ = true;
        queue(
            [this, snapshot, replaced] {
                try {
                    writeCopy(RecoveryCopy::encode(*snapshot));
                    // Only once the work is safe in this program's own copy.
                    if (replaced)
                        replaced->remove(folder_);
                } catch (const NumberedError &error) {
                    warn(error.description());
                }
                // Emptied here, off the window's thread, and kept with its room for the next copy.
                snapshot->nodes.clear();
                snapshot->entries.clear();
                const std::lock_guard<std::mutex> lock(spareLock_);
                spare_ = snapshot;
            },
            !replaced);
        return;
    }
    if (copyKept_) {
        copyKept_ = false;
        queue([this] { removeCopy(false); }, false);
    }
    if (replaced)
        worker_.start([this, replaced] { replaced->remove(folder_); });
}

void Recovery::finish()
{
    timer_.stop();
    copyKept_ = false;
    queue([this] { removeCopy(true); }, false);
    waitForFiles();
}

void Recovery::waitForFiles()
{
    worker_.waitForDone();
}

void Recovery::queue(std::function<void()> job, bool isWrite)
{
    const quint64 number = ++ownJobsQueued_;
    worker_.start([this, number, isWrite, job = std::move(job)] {
        // A newer copy, or its removal, is on its way: writing this one would only delay it.
        if (isWrite && number != ownJobsQueued_)
            return;
        job();
    });
}

void Recovery::writeCopy(const QByteArray &bytes)
{
    if (!lock_.isOpen()) {
        makeFolder(folder_);
        const FolderLock guard(folder_);
        lock_ = takeLock(ownFile(lockSuffix), O_EXCL);
        if (!lock_.isOpen())
            throwFileError(ownFile(lockSuffix));
    }
    const QString part = ownFile(partSuffix);
    {
        const FileHandle file(
            ::open(nameOf(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.isOpen())
            throwFileError(part);
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t wrote =
                ::write(file.get(), bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0) {
                const int error = errno;
                ::unlink(nameOf(part).constData());
                throwFileError(part, error);
            }
            done += wrote;
        }
        if (::fsync(file.get()) != 0)
            throwFileError(part);
    }
    if (std::rename(nameOf(part).constData(), nameOf(ownFile(copySuffix)).constData()) != 0)
        throwFileError(ownFile(copySuffix));
    syncFolder(folder_);
}

void Recovery::removeCopy(bool lockToo)
{
    try {
        removeFile(ownFile(copySuffix));
        removeFile(ownFile(partSuffix));
        if (lockToo && lock_.isOpen()) {
            const FolderLock guard(folder_);
            removeFile(ownFile(lockSuffix));
            lock_ = FileHandle();
        }
    } catch (const NumberedError &error) {
        warn(error.description());
    }
}

void Recovery::warn(const QString &problem)
{
    // Once: the program works on without a copy, and a full or read-only disk would say so every second.
    if (std::exchange(warned_, true))
        return;
    std::fprintf(stderr, "sorvix: cannot keep a recovery copy of unsaved work in %s: %s\n", qPrintable(folder_),
                 qPrintable(problem));
}

bool Recovery::offerLeftovers()
{
    std::vector<std::unique_ptr<Leftover>> leftovers;
    if (!QFileInfo(folder_).isDir())
        return false;
    {
        const FolderLock guard(folder_);
        const QStringList names =
            QDir(folder_).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            const bool isCopy = name.endsWith(copySuffix);
            if ((!isCopy && !name.endsWith(lockSuffix)) || name == folderLockName)
                continue;
            const QString base =
                folder_ + QLatin1Char('/') + name.chopped(isCopy ? copySuffix.size() : lockSuffix.size());
            auto leftover = std::make_unique<Leftover>();
            leftover->copy = base + copySuffix;
            leftover->lockFile = base + lockSuffix;
            // A lock file alone was left by a program that ended with nothing unsaved; its copy is seen by its name.
            if (!isCopy && exists(leftover->copy))
                continue;
            leftover->lock = takeLock(leftover->lockFile);
            if (!leftover->lock.isOpen())
                continue;
            if (!isCopy) {
                removeLeft(base + partSuffix);
                removeLeft(leftover->lockFile);
                continue;
            }
            leftovers.push_back(std::move(leftover));
        }
    }

    std::vector<Leftover *> offered;
    for (const auto &leftover : leftovers) {
        try {
            const std::optional<QByteArray> bytes = readCopy(leftover->copy);
            if (!bytes)
                continue;
            leftover->snapshot = RecoveryCopy::decode(*bytes);
            offered.push_back(leftover.get());
        } catch (const NumberedError &error) {
            setAside(*leftover, error.description());
        } catch (const std::bad_alloc &) {
            state_.desktop.messageBox().show(
                QStringLiteral("The recovery copy of unsaved work '%1' cannot be read: there is not enough memory.  "
                               "It is kept for the next start.")
                    .arg(leftover->copy),
                MessageCode::Exclamation, Messages::editTitle);
        }
    }
    std::stable_sort(offered.begin(), offered.end(),
                     [](const Leftover *a, const Leftover *b) { return a->snapshot.time > b->snapshot.time; });

    for (Leftover *leftover : offered) {
        const QString time =
            QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(leftover->snapshot.time), QLocale::ShortFormat);
        const QString question =
            QStringLiteral("Sorvix was not closed properly.  Restore the unsaved work of %1 ('%2')?  Discard "
                           "removes the recovery copy for good.")
                .arg(time, RecoveryCopy::listingName(leftover->snapshot));
        if (state_.desktop.messageBox().show(question, MessageCode::Question, QStringLiteral("Sorvix"),
                                             {QStringLiteral("Restore"), QStringLiteral("Discard")}) !=
            MessageAnswer::Yes) {
            leftover->remove(folder_);
            continue;
        }
        RecoveryCopy::restore(state_, leftover->snapshot);
        lastChange_ = leftover->snapshot.time;
        keep(std::move(*std::find_if(leftovers.begin(), leftovers.end(),
                                     [&](const auto &held) { return held.get() == leftover; })));
        return true;
    }
    return false;
}

void Recovery::setAside(Leftover &leftover, const QString &problem)
{
    const QString aside = leftover.copy + damagedSuffix;
    QString outcome;
    if (std::rename(nameOf(leftover.copy).constData(), nameOf(aside).constData()) == 0) {
        outcome = QStringLiteral("It has been set aside as '%1'.").arg(aside);
        const FolderLock guard(folder_);
        removeLeft(leftover.lockFile);
    } else {
        outcome = QStringLiteral("It could not be set aside (%1).").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    state_.desktop.messageBox().show(
        QStringLiteral("The recovery copy of unsaved work '%1' is damaged and cannot be restored.  %2.  %3")
            .arg(leftover.copy, problem, outcome),
        MessageCode::Exclamation, Messages::editTitle);
}
