#include "store/SaveListing.h"

#include "app/MainState.h"
#include "app/Messages.h"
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

// Writes the tree to a file of its own first; the listing at dbName is replaced only by a complete one.
void writeListing(MainState &state)
{
    Files &files = state.desktop.files();
    const QString temporary = temporaryBeside(state.dbName);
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
        files.replace(temporary, state.dbName);
    } catch (const NumberedError &error) {
        removeTemporary();
        // The person knows the listing by its own name, not by the file it was being written to.
        throw NumberedError(error.number(), QString(error.description()).replace(temporary, state.dbName));
    } catch (...) {
        removeTemporary();
        throw;
    }
    state.bSaved = true;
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
        state.dbName = dialog.fileName;
        writeListing(state);
    } catch (const NumberedError &error) {
        reportFailure(state, error);
    }
}

void saveListingAs(MainState &state)
{
    try {
        FileDialog &dialog = ListingDialogs::prepareSave(state, QStringLiteral("Sorvix:  Save Listing As..."));
        dialog.showSave();
        const QString chosen = dialog.fileName;
        bool replace = true;
        if (state.desktop.files().exists(chosen)) {
            replace = state.desktop.messageBox().show(QStringLiteral("The file '") + QFileInfo(chosen).fileName() +
                                                          QStringLiteral("' already exists.  Do you want to replace "
                                                                         "the existing file?"),
                                                      MessageCode::YesNoInformation,
                                                      Messages::editTitle) == MessageAnswer::Yes;
        }
        state.commands.apply(CommandEvent::SaveAsFileTested);
        state.dbName = chosen;
        // No keeps the existing file as it is and writes nothing; the person has already said why.
        if (replace)
            writeListing(state);
    } catch (const NumberedError &error) {
        reportFailure(state, error);
    }
}
