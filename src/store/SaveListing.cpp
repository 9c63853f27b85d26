#include "store/SaveListing.h"

#include "app/MainState.h"
#include "app/Messages.h"
#include "platform/JetDatabase.h"
#include "platform/NumberedError.h"
#include "store/ListingDialogs.h"
#include "store/ListingFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {
// A name beside the target, so that the finished file can be renamed over it in one step.
QString temporaryBeside(const QString &target)
{
    const QFileInfo file(target);
    return file.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                   .arg(file.fileName())
                                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
}

// Writes the tree to a file of its own first; the listing at path is replaced only by a complete one.
// Saving onto a link replaces the file it leads to, in that file's own folder, and the link stays.
void writeListing(MainState &state, const QString &path)
{
    Files &files = state.desktop.files();
    const QString target = files.replacedFile(path);
    const QString temporary = temporaryBeside(target);
    auto removeTemporary = [&] {
        try {
            if (files.exists(temporary))
                files.remove(temporary);
        } catch (const NumberedError &) {
            // The first failure is the one to report.
        }
    };
    try {
        ListingFile::write(state.desktop.engine(), temporary, state.tvListing);
        files.replace(temporary, target);
    } catch (const NumberedError &error) {
        removeTemporary();
        // The person knows the listing by its own name, not by the file it was being written to.
        throw NumberedError(error.number(), QString(error.description()).replace(temporary, path));
    } catch (...) {
        removeTemporary();
        throw;
    }
}

// Only a listing that was written becomes the current one.
void saved(MainState &state, const QString &path)
{
    state.dbName = path;
    state.bSaved = true;
    state.commands.apply(CommandEvent::ListingSaved);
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
    try {
        FileDialog &dialog = ListingDialogs::prepareSave(state, QStringLiteral("Sorvix:  Save Listing"));
        dialog.showSave();
        const QString chosen = dialog.fileName;
        // A Windows program's listing becomes a file of ours only when the person says so.
        if (JetDatabase::isJetFile(chosen) && !replaceQuestion(state, chosen))
            return;
        writeListing(state, chosen);
        saved(state, chosen);
    } catch (const NumberedError &error) {
        reportFailure(state, error);
    }
}

bool saveListingAs(MainState &state)
{
    try {
        FileDialog &dialog = ListingDialogs::prepareSave(state, QStringLiteral("Sorvix:  Save Listing As..."));
        dialog.showSave();
        const QString chosen = dialog.fileName;
        // No keeps the existing file as it is and writes nothing; the person has already said why.
        if (state.desktop.files().exists(chosen) && !replaceQuestion(state, chosen))
            return false;
        writeListing(state, chosen);
        saved(state, chosen);
        return true;
    } catch (const NumberedError &error) {
        reportFailure(state, error);
        return false;
    }
}
