/*
 * Asks for a file in the save dialog, settles the format and writes every entry of the Selected
 * List there as UTF-8. A known extension in the name decides the format; the chosen filter counts
 * only when there is none. The grouping and the text come from SelectedListText, whose writers are
 * held in a table beside their extensions.
 */
#include "selected/SelectedListExport.h"

#include "document/MainState.h"
#include "document/Messages.h"
#include "files/WholeFile.h"
#include "model/NumberedError.h"
#include "selected/SelectedListText.h"
#include "store/RecentListings.h"

#include <QFileInfo>

#include <array>

namespace {
struct Format
{
    // Lower case and without the dot, as it is compared with the lower-cased suffix.
    QString extension;
    QString (*write)(const std::vector<SelectedListText::Group> &);
};

QString plainText(const std::vector<SelectedListText::Group> &groups)
{
    return SelectedListText::plainText(groups);
}

// In the order of the dialog's filters.
const std::array<Format, 3> formats{{
    {QStringLiteral("txt"), &plainText},
    {QStringLiteral("md"), &SelectedListText::markdown},
    {QStringLiteral("csv"), &SelectedListText::csv},
}};

// A name for the file, from the listing's title, that names no other folder.
QString suggestedName(const MainState &state)
{
    QString name = state.tvListing.item(1).text().trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A leading dot would hide the file: ".plan" becomes "Selected List.plan", and an empty title
    // gives "Selected List".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Selected List"));
    return name;
}
} // namespace

void exportSelectedList(MainState &state)
{
    FileDialog &dialog = state.desktop.fileDialog();
    dialog.cancelError = true;
    // The extension follows the filter the person picks.
    dialog.defaultExt.clear();
    dialog.dialogTitle = QStringLiteral("Sorvix:  Export Selected List");
    dialog.filter =
        QStringLiteral("Text: *.txt|*.txt|Markdown checklist: *.md|*.md|CSV (comma-separated): *.csv|*.csv");
    dialog.filterIndex = 1;
    dialog.fileName = suggestedName(state);
    dialog.folder =
        namesListingFile(state.dbName) ? QFileInfo(state.dbName).absolutePath() : RecentListings::lastFolder();
    try {
        dialog.showSave();
        QString path = dialog.fileName;
        const QString suffix = QFileInfo(path).suffix().toLower();
        const Format *format = nullptr;
        for (const Format &known : formats) {
            if (known.extension == suffix)
                format = &known;
        }
        // "list.MD" keeps its name and is Markdown; "list.v2" has no known suffix, so with filter
        // 2 it becomes "list.v2.md".
        if (!format) {
            // Filters count from 1 and the array from 0; the clamp keeps other values inside the
            // table.
            format = &formats[static_cast<std::size_t>(qBound(1, dialog.filterIndex, int(formats.size())) - 1)];
            path += QLatin1Char('.') + format->extension;
        }
        // Asked after the extension is settled, since adding one may name another file than the
        // one typed. Any answer but Yes ends the export with nothing written.
        if (state.desktop.files().exists(path) &&
            state.desktop.messageBox().show(QStringLiteral("The file '") + QFileInfo(path).fileName() +
                                                QStringLiteral("' already exists.  Do you want to replace the "
                                                               "existing file?"),
                                            MessageCode::YesNoInformation, Messages::editTitle) != MessageAnswer::Yes)
            return;
        WholeFile::write(state.desktop.files(), path, format->write(SelectedListText::allGroups(state)).toUtf8());
    } catch (const NumberedError &error) {
        // A cancelled dialog ends the export without a message.
        if (error.number() != ErrorNumber::CancelSelected)
            Messages::showError(state.desktop.messageBox(), error);
    }
}
