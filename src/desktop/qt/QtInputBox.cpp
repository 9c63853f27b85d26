#include "desktop/qt/QtInputBox.h"

#include "model/TextLimit.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

QString QtInputBox::ask(const QString &prompt, const QString &title)
{
    QInputDialog dialog(window_.data());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // Prompts quote listing texts, which are shown as typed, never as markup.
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    // No answer is longer than the program's longest text; a longer paste is cut, as in any line editor.
    for (QLineEdit *line : dialog.findChildren<QLineEdit *>())
        line->setMaxLength(MaxTextLength);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}
