/*
 * Shows the dialog through choose(), which the desktop implements, and turns the picked path into
 * fileName. Opening looks for a file that exists, while saving only adds the default extension.
 * tellChosen uses the same lookup as showOpen, so work begun early is on the file that Open then
 * names.
 */
#include "desktop/FileDialog.h"

#include "model/NumberedError.h"

#include <QFileInfo>

void FileDialog::showOpen()
{
    show(Purpose::Open);
}

void FileDialog::showSave()
{
    show(Purpose::Save);
}

void FileDialog::show(Purpose purpose)
{
    const std::optional<QString> chosen = choose(purpose);
    // Cleared before Cancel can return or throw, so that the next showing does not call it again.
    // On Cancel, fileName keeps its old value.
    onChosen = nullptr;
    if (!chosen) {
        if (cancelError)
            throw NumberedError(ErrorNumber::CancelSelected, QStringLiteral("Cancel was selected."));
        return;
    }
    fileName = purpose == Purpose::Open ? existingName(*chosen, defaultExt) : withDefaultExtension(*chosen, defaultExt);
}

void FileDialog::tellChosen(const QString &picked) const
{
    if (onChosen)
        onChosen(existingName(picked, defaultExt));
}

std::vector<FileDialog::Filter> FileDialog::parseFilter(const QString &filter)
{
    std::vector<Filter> filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A last part without a partner is dropped: "A|*.a|B" gives one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

QString FileDialog::withDefaultExtension(const QString &path, const QString &defaultExt)
{
    QString extension = defaultExt;
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    // With ".lst", "list" becomes "list.lst", but "list.old" stays.
    if (extension.isEmpty() || path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

QString FileDialog::existingName(const QString &path, const QString &defaultExt)
{
    // An existing file without an extension wins over one with it.
    if (QFileInfo::exists(path) || path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    const QString extension = defaultExt.startsWith(QLatin1Char('.')) ? defaultExt.mid(1) : defaultExt;
    for (const QString &tried : {extension, extension.toLower(), extension.toUpper()}) {
        const QString candidate = path + QLatin1Char('.') + tried;
        if (!tried.isEmpty() && QFileInfo::exists(candidate))
            return candidate;
    }
    return path;
}
