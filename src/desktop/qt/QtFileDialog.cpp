#include "desktop/qt/QtFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {
// The dialog refuses a typed name whose file does not exist; a name typed without its extension
// finds the listing that has one.
class OpenDialog : public QFileDialog
{
public:
    OpenDialog(QWidget *parent, const QString &title, const QString &defaultExt)
        : QFileDialog(parent, title)
        , defaultExt_(defaultExt)
    {}

    void accept() override
    {
        const QStringList typed = selectedFiles();
        if (acceptMode() == AcceptOpen && typed.size() == 1) {
            const QString found = FileDialog::existingName(typed.first(), defaultExt_);
            auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (found != typed.first() && name)
                name->setText(QFileInfo(found).fileName());
        }
        QFileDialog::accept();
    }

private:
    QString defaultExt_;
};
} // namespace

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
    OpenDialog dialog(window_.data(), dialogTitle, defaultExt);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The program asks its own question about replacing a file; the dialog must not ask another.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(purpose == Purpose::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(purpose == Purpose::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);

    QStringList nameFilters;
    QStringList descriptions;
    for (const Filter &entry : parseFilter(filter)) {
        descriptions << entry.description;
        QStringList patterns;
        for (const QString &pattern : entry.pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << caseBlindPattern(pattern.trimmed());
        nameFilters << entry.description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.first()));
    }
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    const QString start = fileName.trimmed();
    if (!start.isEmpty())
        dialog.selectFile(start);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // A command that writes more than one kind of file learns which the person picked; with the details hidden,
    // the dialog names the filter by its description alone.
    if (const qsizetype picked = descriptions.indexOf(dialog.selectedNameFilter()); picked >= 0)
        filterIndex = static_cast<int>(picked) + 1;
    return dialog.selectedFiles().first();
}
