/*
 * Asks for one file in Qt's own dialog instead of the system's, set up from fields the caller
 * filled in beforehand. The filter text is parsed into name filters whose patterns match either
 * letter case, and the answer is a path, or nothing after a cancel.
 */
#include "platform/qt/QtFileDialog.h"

#include <QFileDialog>

// Each letter that has two cases becomes a set of both, so "*.mdb" turns into "*.[mM][dD][bB]";
// other characters pass through as they are.
QString QtFileDialog::caseBlindPattern(const QString &pattern)
{
    QString blind;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            blind += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            blind += c;
    }
    return blind;
}

std::optional<QString> QtFileDialog::choose(Purpose purpose)
{
    QFileDialog dialog(window_.data(), dialogTitle);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks its own question about replacing a file; the dialog must not ask another.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(purpose == Purpose::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(purpose == Purpose::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);

    QStringList nameFilters;
    for (const Filter &entry : parseFilter(filter)) {
        QStringList patterns;
        for (const QString &pattern : entry.pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << caseBlindPattern(pattern.trimmed());
        nameFilters << entry.description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // filterIndex counts from 1; an index outside the list falls back to the first filter.
        dialog.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.first()));
    }
    // A name of nothing but spaces counts as no name, so no file is preselected.
    const QString start = fileName.trimmed();
    if (!start.isEmpty())
        dialog.selectFile(start);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}
