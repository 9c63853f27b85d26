#include "store/OpenListing.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "files/ListingErrors.h"
#include "model/NumberedError.h"
#include "store/KeptPicks.h"
#include "store/ListingDialogs.h"
#include "store/ListingTreeRows.h"
#include "store/RecentListings.h"
#include "store/UnsavedQuestions.h"

#include <QFileInfo>

#include <memory>
#include <new>

namespace {
void showNotValid(MainState &state, const QString &path)
{
    state.desktop.messageBox().show(QStringLiteral("'") + path +
                                        QStringLiteral("' is not a valid Sorvix database.  Please try again."),
                                    MessageCode::Information, Messages::editTitle);
}

// Reading a file, off the window's thread: a slow disk keeps the window painting and the person may cancel.
struct ReadJob : BackgroundJob
{
    ReadJob(const ListingFiles &files, const QString &path)
        : files(files)
        , path(path)
    {}
    void run() override
    {
        // The version is taken before the rows: a file rewritten while it is read is then another than the one shown.
        rows = files.read(path, stopToken(), &version);
    }
    ListingFiles files;
    QString path;
    std::optional<FileIdentity> version;
    std::optional<ListingRows> rows;
};

enum class Opening
{
    Normally,
    ReadOnly,
    Not
};

// Another Sorvix of the person's with the listing open: the person chooses how to open it, and asked is set.
Opening takeLock(MainState &state, const QString &chosen, std::unique_ptr<ListingLock> &lock, bool &asked)
{
    if (state.listingLock && state.listingLock->holds(chosen))
        return Opening::Normally;
    ListingLock::Taken taken = ListingLock::take(chosen);
    lock = std::move(taken.lock);
    if (!taken.heldBy)
        return Opening::Normally;
    asked = true;
    const QString process = *taken.heldBy > 0 ? QStringLiteral(" (process %1)").arg(*taken.heldBy) : QString();
    switch (state.desktop.messageBox().show(
        QStringLiteral("'%1' is open in another Sorvix%2.  Open it read-only, or open it anyway?")
            .arg(QFileInfo(chosen).fileName(), process),
        MessageCode::Question, Messages::editTitle,
        {.offer = QStringLiteral("Open Read-Only"),
         .decline = QStringLiteral("Open Anyway"),
         .cancel = QStringLiteral("Cancel")})) {
    case MessageAnswer::Yes:
        return Opening::ReadOnly;
    case MessageAnswer::No:
        return Opening::Normally;
    default:
        return Opening::Not;
    }
}

void openFile(MainState &state, const QString &chosen, std::shared_ptr<ReadJob> early)
{
    std::unique_ptr<ListingLock> lock;
    bool asked = false;
    const Opening opening = takeLock(state, chosen, lock, asked);
    // A read begun before the person was asked may be older than the answer; one of another name is no use.
    const bool readAlready = early && !asked && early->path == chosen;
    if (early && !readAlready)
        early->cancel();
    if (opening == Opening::Not)
        return;
    BusyPointer busy(state.desktop.mousePointer());
    std::optional<ListingRows> contents;
    std::optional<FileIdentity> version;
    QStringList recent;
    try {
        // The whole file is read before the tree is touched: a bad file changes nothing, and only a file
        // that was read becomes the current listing.
        auto job = readAlready ? std::move(early) : std::make_shared<ReadJob>(state.desktop.listingFiles(), chosen);
        // Read here, while a read begun at the pick goes on: the recent listings are a file of their own.
        recent = RecentListings::paths();
        if (!state.desktop.progressBox().run(QStringLiteral("Reading '%1'...").arg(chosen), job))
            return;
        contents = std::move(job->rows);
        version = job->version;
    } catch (const NumberedError &error) {
        busy.restore();
        if (error.number() == ErrorNumber::TableNotFound)
            showNotValid(state, chosen);
        else
            Messages::showError(state.desktop.messageBox(), error);
        return;
    }
    if (!contents) {
        busy.restore();
        showNotValid(state, chosen);
        return;
    }

    KeptPicks::listingClosed(state);
    state.dbName = chosen;
    state.listingVersion = version;
    if (!state.listingLock || !state.listingLock->holds(chosen))
        state.listingLock = std::move(lock);
    state.readOnly = opening == Opening::ReadOnly;
    try {
        state.tvListing.replaceAll([&] { ListingTreeRows::rebuild(state.tvListing, std::move(*contents)); });
    } catch (const std::bad_alloc &) {
        // The tree holds part of the file now, which nothing done before may touch.
        state.history.startAfresh();
        busy.restore();
        Messages::showError(state.desktop.messageBox(), ListingErrors::outOfMemory());
        return;
    }
    state.lstSelected.clear();
    state.commands.apply(CommandEvent::OpenCompleted);
    state.bSaved = true;
    // Another listing is another document: what was done to the last one cannot be undone into this one.
    state.history.startAfresh();
    KeptPicks::listingOpened(state, chosen);
    state.tvListing.item(1).ensureVisible();
    RecentListings::remember(chosen, recent);
}

} // namespace

void openListing(MainState &state)
{
    if (!openListingQuestion(state))
        return;
    FileDialog &dialog = ListingDialogs::prepareOpen(state);
    // The file is read from the moment the person picks it, while the dialog goes away.
    std::shared_ptr<ReadJob> early;
    dialog.onChosen = [&](const QString &path) {
        if (early)
            early->cancel();
        early = std::make_shared<ReadJob>(state.desktop.listingFiles(), path);
        state.desktop.progressBox().start(early);
    };
    try {
        dialog.showOpen();
    } catch (const NumberedError &) {
        if (early)
            early->cancel();
        return;
    }
    openFile(state, dialog.fileName, std::move(early));
}

void openListingFile(MainState &state, const QString &chosen)
{
    openFile(state, chosen, nullptr);
}

void reloadListing(MainState &state)
{
    if (!namesListingFile(state.dbName) || !openListingQuestion(state))
        return;
    openListingFile(state, state.dbName);
}
