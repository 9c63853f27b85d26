#include "desktop/qt/QtFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <functional>
#include <memory>

// The dialog refuses a typed name whose file does not exist; a name typed without its extension
// finds the listing that has one.
class QtFileDialog::Dialog : public QFileDialog
{
public:
    explicit Dialog(QWidget *parent)
        : QFileDialog(parent)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        // The program asks its own question about replacing a file; the dialog must not ask another.
        setOption(QFileDialog::DontConfirmOverwrite);
        setOption(QFileDialog::HideNameFilterDetails);
    }

    void setDefaultExt(const QString &defaultExt) { defaultExt_ = defaultExt; }
    // Called with the file picked to open as the person presses the button, before the dialog checks the name and
    // goes away, which takes a moment of its own: hiding it hands the window back. A name it then refuses is told
    // for nothing, and the next pick is told in its place.
    void setOnPicked(std::function<void(const QString &)> picked)
    {
        picked_ = std::move(picked);
        told_.clear();
    }

    void accept() override
    {
        const QStringList typed = selectedFiles();
        if (acceptMode() == AcceptOpen && typed.size() == 1) {
            const QString found = FileDialog::existingName(typed.first(), defaultExt_);
            if (found != typed.first() && nameField())
                nameField()->setText(QFileInfo(found).fileName());
            tell(found);
        }
        QFileDialog::accept();
        // Refused, the name is told again when it is picked again: its file may be there by then.
        if (isVisible())
            told_.clear();
    }

    void done(int result) override
    {
        // A file the dialog took by a way of its own.
        if (result == Accepted && acceptMode() == AcceptOpen && !selectedFiles().isEmpty())
            tell(selectedFiles().first());
        QFileDialog::done(result);
    }

    QLineEdit *nameField() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

private:
    void tell(const QString &picked)
    {
        if (picked_ && picked != told_) {
            told_ = picked;
            picked_(picked);
        }
    }

    QString defaultExt_;
    std::function<void(const QString &)> picked_;
    QString told_;
};

QtFileDialog::~QtFileDialog()
{
    delete dialog_.data();
}

// Turns "*.txt" into "*.[tT][xX][tT]". Characters without two cases, such as digits, dots and
// stars, stay as they are.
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

QtFileDialog::Dialog &QtFileDialog::dialog()
{
    if (dialog_ && dialog_->parentWidget() != window_.data()) {
        delete dialog_.data();
        dialog_.clear();
    }
    if (!dialog_)
        dialog_ = new Dialog(window_.data());
    return *dialog_;
}

std::optional<QString> QtFileDialog::choose(Purpose purpose)
{
    // Only the open dialog is kept; a save dialog is built for its command, starting from the name it gives.
    std::unique_ptr<Dialog> saving = purpose == Purpose::Save ? std::make_unique<Dialog>(window_.data()) : nullptr;
    Dialog &shown = saving ? *saving : dialog();
    shown.setWindowTitle(dialogTitle);
    shown.setDefaultExt(defaultExt);
    shown.setOnPicked([this](const QString &picked) { tellChosen(picked); });
    shown.setAcceptMode(purpose == Purpose::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    shown.setFileMode(purpose == Purpose::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);

    QStringList nameFilters;
    QStringList descriptions;
    for (const Filter &entry : parseFilter(filter)) {
        descriptions << entry.description;
        QStringList patterns;
        for (const QString &pattern : entry.pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << caseBlindPattern(pattern.trimmed());
        nameFilters << entry.description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    shown.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        shown.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.first()));
    if (!folder.isEmpty())
        shown.setDirectory(folder);
    // What the last command chose is no start for this one.
    if (QLineEdit *name = shown.nameField())
        name->clear();
    const QString start = fileName.trimmed();
    if (!start.isEmpty())
        shown.selectFile(start);

    // Where no window manager hands the keyboard focus back, it stays in the hidden dialog: the window takes it
    // first, so that the dialog shows as a new one would, its name field taking a name chosen for it.
    if (QWidget *focused = QApplication::focusWidget(); focused && shown.isAncestorOf(focused) && window_) {
        window_->activateWindow();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (shown.exec() != QDialog::Accepted || shown.selectedFiles().isEmpty())
        return std::nullopt;
    // A command that writes more than one kind of file learns which the person picked; with the details hidden,
    // the dialog names the filter by its description alone.
    if (const qsizetype picked = descriptions.indexOf(shown.selectedNameFilter()); picked >= 0)
        filterIndex = static_cast<int>(picked) + 1;
    return shown.selectedFiles().first();
}
