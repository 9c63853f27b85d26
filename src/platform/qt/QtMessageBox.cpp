/*
 * Shows a message in a modal box and turns the button pressed into a MessageAnswer. The message
 * code decides both the icon and the buttons: Yes and No, or OK alone.
 */
#include "platform/qt/QtMessageBox.h"

#include <QMessageBox>

namespace {
QMessageBox::Icon iconFor(MessageCode code)
{
    switch (iconOf(code)) {
    case MessageCode::Critical:
        return QMessageBox::Critical;
    case MessageCode::Question:
        return QMessageBox::Question;
    case MessageCode::Exclamation:
        return QMessageBox::Warning;
    case MessageCode::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

MessageAnswer QtMessageBox::show(const QString &text, MessageCode code, const QString &title)
{
    const bool yesNo = hasYesNo(code);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(iconFor(code), title, shown, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    window_.data());
    // Listing texts go into messages as typed; they must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    const int answer = box.exec();
    // With OK alone there is nothing to tell apart, so closing the box counts as OK too.
    if (!yesNo)
        return MessageAnswer::Ok;
    // Whatever is not a clear Yes, closing the box included, counts as No.
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}
