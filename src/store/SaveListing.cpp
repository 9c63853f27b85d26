#include "store/SaveListing.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "files/ListingErrors.h"
#include "model/NumberedError.h"
#include "store/ListingDialogs.h"
#include "store/ListingTreeRows.h"
#include "store/RecentListings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <new>
#include <optional>

namespace {
// The longest file name the file system takes, in bytes.
constexpr int maxNameBytes = 255;
constexpr int randomDigits = 16;
const QString temporaryMark = QStringLiteral(".sorvix-");
const QString temporaryEnd = QStringLiteral(".tmp");

// The start of the name of every temporary file a save of that listing writes: hidden, named after the
// listing (shortened so that the whole name fits) and marked as ours.
QString temporaryPrefix(const QString &target)
{
    QString name = QFileInfo(target).fileName();
    const auto bytes = [&] {
        return QFile::encodeName(name).size() + 1 + temporaryMark.size() + randomDigits + temporaryEnd.size();
    };
    while (!name.isEmpty() && bytes() > maxNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return QLatin1Char('.') + name + temporaryMark;
}

// A name beside the target, so that the finished file can be renamed over it in one step.
QString temporaryBeside(const QString &target)
{
    // Drawn from the system each time, so that no two processes, not even a parent and its fork, pick alike.
    const QString random =
        QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(randomDigits, QLatin1Char('0'));
    return QFileInfo(target).dir().filePath(temporaryPrefix(target) + random + temporaryEnd);
}

bool isTemporaryOf(const QString &name, const QString &prefix)
{
    if (name.size() != prefix.size() + randomDigits + temporaryEnd.size() || !name.startsWith(prefix) ||
        !name.endsWith(temporaryEnd))
        return false;
    const QStringView digits = QStringView(name).mid(prefix.size(), randomDigits);
    return std::all_of(digits.begin(), digits.end(), [](QChar digit) {
        return (digit >= QLatin1Char('0') && digit <= QLatin1Char('9')) ||
               (digit >= QLatin1Char('a') && digit <= QLatin1Char('f'));
    });
}

// Removes what earlier saves of the listing left behind when they were stopped part-way: their temporary
// files that no running save holds.
void removeStaleTemporaries(Files &files, const QString &target)
{
    const QDir folder = QFileInfo(target).dir();
    const QString prefix = temporaryPrefix(target);
    for (const QString &name : files.namesIn(folder.path())) {
        if (isTemporaryOf(name, prefix))
            files.removeUnlessHeld(folder.filePath(name));
    }
}

// Only a listing that was written becomes the current one.
void saved(MainState &state, const QString &path, const std::optional<FileIdentity> &version)
{
    state.dbName = path;
    // What was picked from the listing now goes with the file it was saved to.
    state.picksListing = path;
    state.listingVersion = version;
    // Another Sorvix that has the file open keeps its claim; this one only says so once it can.
    if (!state.listingLock || !state.listingLock->holds(path))
        state.listingLock = ListingLock::take(path).lock;
    state.readOnly = false;
    state.history.markSaved();
    state.commands.apply(CommandEvent::ListingSaved);
    RecentListings::remember(path);
}

bool isSamePath(const QString &path, const QString &other)
{
    return ListingLock::keyOf(path) == ListingLock::keyOf(other);
}

// What the person has agreed to replace, beyond what the command replaces by itself.
struct Consent
{
    // Any file of that name (Save As asks first).
    bool anyFile = false;
    // A listing of the Windows program (Save asks first).
    bool jetFile = false;
    // Any version of the listing the window has open, not only the one it read or wrote.
    bool anyVersion = false;
};

enum class Written
{
    Saved,
    Cancelled,
    FileExists,
    JetFile,
    ChangedByAnother
};

// Writes the tree to a file of its own first, off the window's thread, after the checks that need the disk; the
// listing at path is replaced only by a complete one, which then becomes the current listing. Saving onto a link
// replaces the file it leads to, in that file's own folder, and the link stays. The file stays locked until it is
// in place, so that a save of the same listing elsewhere leaves it alone; a write cancelled before its
// replacement starts takes it away.
struct WriteJob : BackgroundJob
{
    WriteJob(const ListingFiles &listingFiles, Files &files, const QString &path, ListingRows rows, Consent consent,
             const std::optional<FileIdentity> &expected)
        : listingFiles(listingFiles)
        , files(files)
        , path(path)
        , rows(std::move(rows))
        , consent(consent)
        , expected(expected)
    {}
    void run() override
    {
        // Until the replacement the job touches only what it owns, the desktop's files not among them.
        LocalFiles local;
        if (!consent.anyFile && local.exists(path)) {
            outcome = Written::FileExists;
            return;
        }
        if (!consent.jetFile && ListingFiles::isJetFile(path)) {
            outcome = Written::JetFile;
            return;
        }
        // A file that is gone holds nobody's work; one that is not the version read is not replaced unasked.
        const std::optional<FileIdentity> current = expected ? FileIdentity::of(path) : std::nullopt;
        if (current && *current != *expected) {
            outcome = Written::ChangedByAnother;
            return;
        }
        target = local.linkTarget(path);
        temporary = temporaryBeside(target);
        written = listingFiles.write(temporary, rows);
        // Once the file starts to take the listing's place, the save can only end.
        if (!beginFinishing())
            return;
        version = FileIdentity::of(written.get());
        if (current && !files.replaceVersion(temporary, target, *current)) {
            outcome = Written::ChangedByAnother;
            written = FileHandle();
            QFile::remove(temporary);
            return;
        }
        if (!current)
            files.replace(temporary, target);
        written = FileHandle();
        outcome = Written::Saved;
        try {
            removeStaleTemporaries(files, target);
        } catch (const NumberedError &) {
            // The listing is saved; what an earlier save left is taken away by the next one.
        }
    }
    void cleanUp() override
    {
        // What the write made, whole or in part, is this job's own.
        if (written.isOpen() || error)
            QFile::remove(temporary);
        written = FileHandle();
    }
    ListingFiles listingFiles;
    // The desktop's, which outlives any job that reaches it: a job is cancelled only before it does.
    Files &files;
    QString path;
    ListingRows rows;
    Consent consent;
    std::optional<FileIdentity> expected;
    QString target;
    QString temporary;
    FileHandle written;
    std::optional<FileIdentity> version;
    Written outcome = Written::Cancelled;
};

Written writeVersion(MainState &state, const QString &path, Consent consent)
{
    Files &files = state.desktop.files();
    // Only the file the window read or wrote last is checked: any other was chosen to be replaced.
    const std::optional<FileIdentity> expected =
        !consent.anyVersion && namesListingFile(state.dbName) && isSamePath(path, state.dbName) ? state.listingVersion
                                                                                                : std::nullopt;
    std::shared_ptr<WriteJob> job;
    const auto fail = [&](const NumberedError &error) {
        const QString temporary = job ? job->temporary : QString();
        if (temporary.isEmpty())
            return error;
        // The person knows the listing by its own name, not by the file it was being written to.
        QString description = QString(error.description()).replace(temporary, path);
        try {
            if (files.exists(temporary))
                files.remove(temporary);
        } catch (const NumberedError &removal) {
            description += Messages::lineBreak + removal.description();
        }
        return NumberedError(error.number(), description);
    };
    try {
        job = std::make_shared<WriteJob>(state.desktop.listingFiles(), files, path,
                                         ListingTreeRows::rowsOf(state.tvListing), consent, expected);
        if (!state.desktop.progressBox().run(QStringLiteral("Saving '%1'...").arg(path), job))
            return Written::Cancelled;
    } catch (const NumberedError &error) {
        throw fail(error);
    } catch (const std::bad_alloc &) {
        throw fail(ListingErrors::outOfMemory());
    }
    if (job->outcome == Written::Saved)
        saved(state, path, job->version);
    return job->outcome;
}

// Writes, asking whether to replace another program's version of the listing the window has open; a file whose
// replacement needs the person's word is handed back unwritten.
Written writeListing(MainState &state, const QString &path, Consent consent)
{
    for (;;) {
        const Written written = writeVersion(state, path, consent);
        if (written != Written::ChangedByAnother)
            return written;
        switch (
            state.desktop.messageBox().show(QStringLiteral("'") + QFileInfo(path).fileName() +
                                                QStringLiteral("' was changed by another program since you opened it."),
                                            MessageCode::ExclamationDefaultSecond, Messages::editTitle,
                                            {.offer = QStringLiteral("Save Anyway"),
                                             .decline = QStringLiteral("Save As..."),
                                             .cancel = QStringLiteral("Cancel")})) {
        case MessageAnswer::Yes:
            consent.anyVersion = true;
            break;
        case MessageAnswer::No:
            return saveListingAs(state) ? Written::Saved : Written::Cancelled;
        default:
            return Written::Cancelled;
        }
    }
}

bool replaceQuestion(MainState &state, const QString &path);

// Shows the save dialog until the person settles on a name and the listing is written there: No to replacing a
// file goes back to the dialog, on that name. Cancel raises its error. True when the listing was written.
bool chooseAndWrite(MainState &state, const QString &title, const Consent &consent)
{
    FileDialog &dialog = ListingDialogs::prepareSave(state, title);
    for (;;) {
        dialog.showSave();
        Consent given = consent;
        for (;;) {
            const Written written = writeListing(state, dialog.fileName, given);
            if (written != Written::FileExists && written != Written::JetFile)
                return written == Written::Saved;
            if (!replaceQuestion(state, dialog.fileName))
                break;
            given.anyFile = given.jetFile = true;
        }
    }
}

bool replaceQuestion(MainState &state, const QString &path)
{
    return state.desktop.messageBox().show(QStringLiteral("The file '") + QFileInfo(path).fileName() +
                                               QStringLiteral("' already exists.  Do you want to replace "
                                                              "the existing file?"),
                                           MessageCode::YesNoInformation, Messages::editTitle) == MessageAnswer::Yes;
}

void reportFailure(MainState &state, const NumberedError &error)
{
    if (error.number() != ErrorNumber::CancelSelected)
        Messages::showError(state.desktop.messageBox(), error);
}
} // namespace

void saveListing(MainState &state)
{
    // A listing opened read-only is saved elsewhere, or over the file only when the person says so again.
    if (state.readOnly) {
        saveListingAs(state);
        return;
    }
    try {
        // A listing in a file of ours is saved where it is; only a new listing, or one in a Windows program's
        // file, asks where to go. Save replaces a file of the chosen name without asking, but a Windows program's
        // listing becomes a file of ours only when the person says so.
        if (namesListingFile(state.dbName) && writeListing(state, state.dbName, {.anyFile = true}) != Written::JetFile)
            return;
        chooseAndWrite(state, QStringLiteral("Sorvix:  Save Listing"), {.anyFile = true});
    } catch (const NumberedError &error) {
        reportFailure(state, error);
    }
}

bool saveListingAs(MainState &state)
{
    try {
        // Whatever file of that name the person agrees to replace is replaced.
        return chooseAndWrite(state, QStringLiteral("Sorvix:  Save Listing As..."),
                              {.jetFile = true, .anyVersion = true});
    } catch (const NumberedError &error) {
        reportFailure(state, error);
        return false;
    }
}
