#include "platform/qt/QtInputBox.h"

#include <QInputDialog>
#include <QLabel>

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
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}
