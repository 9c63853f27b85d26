#include "app/Recovery.h"

#include "app/RecoveryCopy.h"
#include "document/MainState.h"
#include "document/Messages.h"
#include "model/NumberedError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QtEndian>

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
const QString journalSuffix = QStringLiteral(".journal");
const QString restoringSuffix = QStringLiteral(".restoring");
const QString damagedSuffix = QStringLiteral(".damaged");
const QString folderLockName = QStringLiteral("folder.lock");
// The journal is written anew with the copy once it has grown past half the copy, or this much on a small one.
constexpr qint64 journalSlack = 64 * 1024;
constexpr int journalRecordsAtMost = 1000;

// Why copies cannot be kept: told to the person in words about the folder, whichever file in it failed.
struct CopyProblem
{
    int error;
};

QByteArray nameOf(const QString &path)
{
    return QFile::encodeName(path);
}

QString reasonFor(const QString &path, int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk holding '%1' is full").arg(path);
    case EROFS:
        return QStringLiteral("'%1' is on a read-only disk").arg(path);
    case ENOTDIR:
        return QStringLiteral("'%1' is not a folder").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("'%1' may not be written").arg(path);
    case EWOULDBLOCK:
        return QStringLiteral("another Sorvix keeps the recovery copies in '%1' and holds them").arg(path);
    default:
        return QStringLiteral("'%1' cannot be written (%2)").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

[[noreturn]] void cannotKeep(int error = errno)
{
    throw CopyProblem{error};
}

// The default argument is evaluated at each call and takes errno as it stands then; where another
// system call comes after the failure, the value has to be saved first and passed in.
[[noreturn]] void throwFileError(const QString &path, int error = errno)
{
    throw NumberedError(ErrorNumber::FileAccess,
                        QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

void removeFile(const QString &path)
{
    if (::unlink(nameOf(path).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        cannotKeep();
}

// For another program's files: what cannot be removed is simply found again at the next start.
void removeLeft(const QString &path)
{
    ::unlink(nameOf(path).constData());
}

// lstat() looks at the name itself, so a symbolic link that leads nowhere still counts as
// existing.
bool exists(const QString &path)
{
    struct stat info
    {};
    return ::lstat(nameOf(path).constData(), &info) == 0;
}

// A folder of the person's own is made private to them, as the desktop's state folders are; anyone else's
// is left as it is. Errno when it cannot be used.
int tightenFolder(const QString &folder)
{
    struct stat info
    {};
    if (::lstat(nameOf(folder).constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    if (info.st_uid != ::geteuid())
        return EPERM;
    if ((info.st_mode & 077) != 0 && ::chmod(nameOf(folder).constData(), 0700) != 0)
        return errno;
    return 0;
}

// The folder and any missing folders above it.
void makeFolder(const QString &folder)
{
    QString path;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (::mkdir(nameOf(path).constData(), 0700) != 0 && errno != EEXIST)
            cannotKeep();
    }
    if (const int error = tightenFolder(folder))
        cannotKeep(error);
}

void syncFolder(const QString &folder)
{
    const FileHandle dir(::open(nameOf(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen() || ::fsync(dir.get()) != 0)
        cannotKeep();
}

void writeAll(int file, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(file, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            cannotKeep();
        done += wrote;
    }
}

// Writes a new file beside the one it replaces, synced, and renames it over it.
void replaceFile(const QString &part, const QString &path, QByteArrayView bytes)
{
    FileHandle file(::open(nameOf(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen())
        cannotKeep();
    try {
        writeAll(file.get(), bytes);
        if (::fsync(file.get()) != 0)
            cannotKeep();
    } catch (const CopyProblem &) {
        ::unlink(nameOf(part).constData());
        throw;
    }
    if (std::rename(nameOf(part).constData(), nameOf(path).constData()) != 0)
        cannotKeep();
}

// Opens a lock file, making it when missing, and takes its lock without waiting: an empty handle when
// another program holds it.
FileHandle takeLock(const QString &path, int flags = 0)
{
    FileHandle file(::open(nameOf(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, 0600));
    // A file that cannot be opened gives the same empty handle as one locked elsewhere. With
    // O_EXCL in flags, a file that already exists fails as well.
    if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return file;
}

// Held while a program takes a lock of its own, looks for leftovers or removes a lock file, so that a lock
// file is never seen between its making and its locking, nor a copy without its lock file. Programs hold it
// for moments only: one that holds it longer is waited for a few milliseconds, not more.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : file_(::open(nameOf(folder + QLatin1Char('/') + folderLockName).constData(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        error_ = file_.isOpen() ? 0 : errno;
        for (int attempt = 0; file_.isOpen(); ++attempt) {
            if (::flock(file_.get(), LOCK_EX | LOCK_NB) == 0)
                return;
            error_ = errno;
            if (error_ == EINTR)
                continue;
            if (error_ != EWOULDBLOCK || attempt == 10)
                break;
            ::usleep(2000);
        }
        file_ = FileHandle();
    }
    bool isHeld() const { return file_.isOpen(); }
    int error() const { return error_; }

private:
    FileHandle file_;
    int error_ = 0;
};

// A copy or journal that belongs to another user, which is not restored.
struct ForeignFile
{};

// A state file's bytes, read as an untrusted file: a regular file of the person's own, read no further than
// its header says it holds (a journal, no further than the bound). Nothing when it went meanwhile.
std::optional<QByteArray> readState(const QString &path, bool isJournal)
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
    if (info.st_uid != ::geteuid())
        throw ForeignFile{};
    QByteArray bytes;
    // A copy's header first, then what it says follows and one byte more, so that a copy that goes on past its
    // end is told.
    qint64 wanted = isJournal ? RecoveryCopy::maxFileSize + 1 : RecoveryCopy::headerSize;
    bool sized = isJournal;
    for (;;) {
        if (bytes.size() >= wanted) {
            // What is no copy of this program's is told as such, without more of it read.
            if (sized || !bytes.startsWith("SORVIXRC"))
                break;
            const qint64 declared = qFromLittleEndian<quint32>(bytes.constData() + 12);
            if (declared > RecoveryCopy::maxFileSize - RecoveryCopy::headerSize)
                throw NumberedError(ErrorNumber::Corrupt,
                                    QStringLiteral("It claims to be larger than any recovery copy"));
            wanted = RecoveryCopy::headerSize + declared + 1;
            sized = true;
            continue;
        }
        const qsizetype chunk = qsizetype(std::min<qint64>(wanted - bytes.size(), qint64(1) << 20));
        const qsizetype done = bytes.size();
        bytes.resize(done + chunk);
        const ssize_t got = ::read(file.get(), bytes.data() + done, static_cast<std::size_t>(chunk));
        if (got < 0) {
            bytes.truncate(done);
            if (errno == EINTR)
                continue;
            throwFileError(path);
        }
        bytes.truncate(done + got);
        if (got == 0)
            break;
    }
    if (bytes.size() > RecoveryCopy::maxFileSize)
        throw NumberedError(ErrorNumber::Corrupt, QStringLiteral("It is larger than any recovery copy"));
    return bytes;
}
} // namespace

struct Recovery::Leftover
{
    QString base;
    FileHandle lock;
    RecoveryCopy::Snapshot snapshot;

    QString file(const QString &suffix) const { return base + suffix; }
    // The copy and its files go; the lock goes with the handle.
    void remove(const QString &folder)
    {
        const FolderLock guard(folder);
        for (const QString &suffix : {copySuffix, partSuffix, journalSuffix, restoringSuffix})
            removeLeft(file(suffix));
        removeLeft(file(lockSuffix));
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
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { tryAgain(); });
    worker_.setMaxThreadCount(1);
    worker_.setExpiryTimeout(-1);
}

Recovery::~Recovery()
{
    // The queued jobs hold this, so they have to end while the members still exist.
    worker_.waitForDone();
}

void Recovery::setNotice(std::function<void(const QString &)> notice)
{
    notice_ = std::move(notice);
}

QString Recovery::ownFile(const QString &suffix) const
{
    return folder_ + QLatin1Char('/') + id_ + suffix;
}

// Entries in lstSelected count as work even when bSaved is true.
bool Recovery::hasWork() const
{
    return !state_.bSaved || state_.lstSelected.count() > 0;
}

// Changes at 0, 200 and 400 ms give one copy at about 500 ms, which holds all three and carries
// the time of the last.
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
                guarded([&] { writeCopy(snapshot); });
                // Only once the work is safe in this program's own copy.
                if (replaced && problem_.isEmpty())
                    replaced->remove(folder_);
            },
            !replaced);
        return;
    }
    if (copyKept_) {
        copyKept_ = false;
        queue([this] { guarded([this] { removeCopy(false); }); }, false);
    }
    if (replaced)
        worker_.start([this, replaced] { replaced->remove(folder_); });
}

void Recovery::finish()
{
    timer_.stop();
    retry_.stop();
    copyKept_ = false;
    queue([this] { guarded([this] { removeCopy(true); }); }, false);
    waitForFiles();
}

void Recovery::waitForFiles()
{
    worker_.waitForDone();
}

void Recovery::queue(std::function<void()> job, bool isWrite)
{
    // If writes 5 and 6 are queued while 4 runs, 5 finds the counter at 6 and returns, and 6
    // writes the newer state. A write that has begun is not broken off. The counter is atomic
    // because both threads use it.
    const quint64 number = ++ownJobsQueued_;
    worker_.start([this, number, isWrite, job = std::move(job)] {
        // A newer copy, or its removal, is on its way: writing this one would only delay it.
        if (isWrite && number != ownJobsQueued_)
            return;
        job();
    });
}

void Recovery::guarded(const std::function<void()> &job)
{
    try {
        job();
        report({});
    } catch (const CopyProblem &problem) {
        report(reasonFor(folder_, problem.error));
    } catch (const NumberedError &error) {
        report(error.description());
    } catch (const std::bad_alloc &) {
        report(QStringLiteral("there is not enough memory for a copy"));
    }
}

void Recovery::report(const QString &problem)
{
    if (problem == problem_)
        return;
    problem_ = problem;
    if (!problem.isEmpty())
        std::fprintf(stderr, "sorvix: cannot keep a recovery copy of unsaved work: %s\n", qPrintable(problem));
    // Once anything fails, the copy is written whole the next time.
    if (!problem.isEmpty()) {
        written_.reset();
        journal_ = FileHandle();
    }
    const QString sentence =
        problem.isEmpty()
            ? QString()
            : QStringLiteral("Unsaved work is not being kept safe, because %1.  Use Save As to keep it in a file.")
                  .arg(problem);
    QMetaObject::invokeMethod(
        &timer_, [this, sentence] { showProblem(sentence); }, Qt::QueuedConnection);
}

void Recovery::showProblem(const QString &problem)
{
    if (problem.isEmpty())
        retry_.stop();
    else
        retry_.start();
    if (notice_)
        notice_(problem);
}

void Recovery::tryAgain()
{
    if (hasWork())
        keepNow();
    else
        queue([this] { guarded([this] { prepare(); }); }, false);
}

void Recovery::prepare()
{
    if (lock_.isOpen())
        return;
    makeFolder(folder_);
    const FolderLock guard(folder_);
    if (!guard.isHeld())
        cannotKeep(guard.error());
    lock_ = takeLock(ownFile(lockSuffix), O_EXCL);
    if (!lock_.isOpen())
        cannotKeep();
}

void Recovery::writeCopy(const std::shared_ptr<RecoveryCopy::Snapshot> &snapshot)
{
    prepare();
    if (!written_ || !journal_.isOpen()) {
        writeWhole(snapshot);
    } else {
        const QByteArray record = RecoveryCopy::journalRecord(*written_, *snapshot);
        if (!record.isEmpty()) {
            // A record cut short stays at the end, where the replay ignores it, and the next copy is whole.
            writeAll(journal_.get(), record);
            if (::fdatasync(journal_.get()) != 0)
                cannotKeep();
            journalSize_ += record.size();
            ++journalRecords_;
        }
        // The change is safe in the journal already; the copy written anew only makes the journal short again.
        if (journalRecords_ >= journalRecordsAtMost || journalSize_ > copySize_ / 2 + journalSlack)
            writeWhole(snapshot);
    }
    // The state written before is emptied here, off the window's thread, and kept with its room for the next copy.
    std::shared_ptr<RecoveryCopy::Snapshot> previous = std::exchange(written_, snapshot);
    if (previous) {
        previous->nodes.clear();
        previous->entries.clear();
        const std::lock_guard<std::mutex> lock(spareLock_);
        spare_ = std::move(previous);
    }
}

void Recovery::writeWhole(const std::shared_ptr<RecoveryCopy::Snapshot> &snapshot)
{
    written_.reset();
    journal_ = FileHandle();
    const QByteArray bytes = RecoveryCopy::encode(*snapshot);
    replaceFile(ownFile(partSuffix), ownFile(copySuffix), bytes);
    // The journal of the copy before no longer follows this one, and the replay leaves it unread; emptied, it
    // starts again with a header that the first record's sync takes to the disk. Cut short before, it is read as
    // holding no change.
    const QString journalPath = ownFile(journalSuffix);
    FileHandle journal(::open(nameOf(journalPath).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!journal.isOpen())
        cannotKeep();
    writeAll(journal.get(), RecoveryCopy::journalHeader(bytes));
    syncFolder(folder_);
    journal_ = std::move(journal);
    copySize_ = bytes.size();
    journalSize_ = RecoveryCopy::journalHeaderSize;
    journalRecords_ = 0;
}

void Recovery::removeCopy(bool lockToo)
{
    written_.reset();
    journal_ = FileHandle();
    for (const QString &suffix : {copySuffix, partSuffix, journalSuffix})
        removeFile(ownFile(suffix));
    if (lockToo && lock_.isOpen()) {
        const FolderLock guard(folder_);
        removeFile(ownFile(lockSuffix));
        lock_ = FileHandle();
    }
}

// Takes each copy left by a program no longer running, held by its lock, and clears the lock files left
// alone. False when another program holds the folder.
bool Recovery::takeLeftovers(std::vector<std::unique_ptr<Leftover>> &leftovers)
{
    const FolderLock guard(folder_);
    if (!guard.isHeld()) {
        // The copies are that program's to offer; this one says it cannot keep its own until it can.
        queue([this] { guarded([this] { prepare(); }); }, false);
        return false;
    }
    const QStringList names =
        QDir(folder_).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const bool isCopy = name.endsWith(copySuffix);
        if ((!isCopy && !name.endsWith(lockSuffix)) || name == folderLockName)
            continue;
        auto leftover = std::make_unique<Leftover>();
        leftover->base = folder_ + QLatin1Char('/') + name.chopped(isCopy ? copySuffix.size() : lockSuffix.size());
        // A lock file alone was left by a program that ended with nothing unsaved; its copy is seen by its name.
        if (!isCopy && exists(leftover->file(copySuffix)))
            continue;
        leftover->lock = takeLock(leftover->file(lockSuffix));
        if (!leftover->lock.isOpen())
            continue;
        if (!isCopy) {
            for (const QString &suffix : {partSuffix, journalSuffix, restoringSuffix, lockSuffix})
                removeLeft(leftover->file(suffix));
            continue;
        }
        leftovers.push_back(std::move(leftover));
    }
    return true;
}

// Reads a leftover's copy and the changes its journal holds; true when it can be offered. A damaged copy is set
// aside, one this program may not or cannot read is kept, and the person is told either way.
bool Recovery::readLeftover(Leftover &leftover)
{
    const QString copy = leftover.file(copySuffix);
    try {
        if (exists(leftover.file(restoringSuffix))) {
            setAside(leftover, QStringLiteral("Sorvix stopped while restoring it at an earlier start"));
            return false;
        }
        const std::optional<QByteArray> bytes = readState(copy, false);
        if (!bytes)
            return false;
        leftover.snapshot = RecoveryCopy::decode(*bytes);
        std::optional<QByteArray> journal;
        try {
            journal = readState(leftover.file(journalSuffix), true);
        } catch (const NumberedError &error) {
            showMessage(QStringLiteral("The changes kept beside the recovery copy of unsaved work '%1' cannot be "
                                       "read: %2.  The work is offered without them.")
                            .arg(copy, error.description()));
        }
        if (journal) {
            const RecoveryCopy::Replay replay = RecoveryCopy::replay(leftover.snapshot, *bytes, *journal);
            if (!replay.problem.isEmpty())
                showMessage(QStringLiteral("A change kept beside the recovery copy of unsaved work '%1' is "
                                           "damaged: %2.  The work is offered as it was before that change.")
                                .arg(copy, replay.problem));
        }
        return true;
    } catch (const NumberedError &error) {
        setAside(leftover, error.description());
    } catch (const RecoveryCopy::NewerFormat &newer) {
        showMessage(QStringLiteral("The recovery copy of unsaved work '%1' was written by a newer Sorvix, in "
                                   "version %2 of the copy, which this one cannot read.  It is kept for that "
                                   "Sorvix.")
                        .arg(copy)
                        .arg(newer.version));
    } catch (const ForeignFile &) {
        showMessage(QStringLiteral("The recovery copy of unsaved work '%1' belongs to another user, so it is "
                                   "not restored.")
                        .arg(copy));
    } catch (const std::bad_alloc &) {
        showMessage(QStringLiteral("The recovery copy of unsaved work '%1' cannot be read: there is not enough "
                                   "memory.  It is kept for the next start.")
                        .arg(copy));
    }
    return false;
}

bool Recovery::offerLeftovers()
{
    std::vector<std::unique_ptr<Leftover>> leftovers;
    if (!QFileInfo(folder_).isDir())
        return false;
    tightenFolder(folder_);
    if (!takeLeftovers(leftovers))
        return false;

    std::vector<Leftover *> offered;
    for (const auto &leftover : leftovers)
        if (readLeftover(*leftover))
            offered.push_back(leftover.get());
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
                                             {QStringLiteral("Restore"), QStringLiteral("Discard"), false}) !=
            MessageAnswer::Yes) {
            leftover->remove(folder_);
            continue;
        }
        // Marked while it is restored: should the program stop meanwhile, the next start says so rather than
        // offering it again.
        const QString marker = leftover->file(restoringSuffix);
        const FileHandle marked(::open(nameOf(marker).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        RecoveryCopy::restore(state_, leftover->snapshot);
        removeLeft(marker);
        lastChange_ = leftover->snapshot.time;
        keep(std::move(*std::find_if(leftovers.begin(), leftovers.end(),
                                     [&](const auto &held) { return held.get() == leftover; })));
        return true;
    }
    return false;
}

void Recovery::setAside(Leftover &leftover, const QString &problem)
{
    const QString copy = leftover.file(copySuffix);
    const QString aside = copy + damagedSuffix;
    QString outcome;
    if (std::rename(nameOf(copy).constData(), nameOf(aside).constData()) == 0) {
        outcome = QStringLiteral("It has been set aside as '%1'.").arg(aside);
        const FolderLock guard(folder_);
        for (const QString &suffix : {partSuffix, journalSuffix, restoringSuffix, lockSuffix})
            removeLeft(leftover.file(suffix));
    } else {
        outcome = QStringLiteral("It could not be set aside (%1).").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    showMessage(QStringLiteral("The recovery copy of unsaved work '%1' is damaged and cannot be restored.  %2.  %3")
                    .arg(copy, problem, outcome));
}

void Recovery::showMessage(const QString &text)
{
    state_.desktop.messageBox().show(text, MessageCode::Exclamation, Messages::editTitle);
}
