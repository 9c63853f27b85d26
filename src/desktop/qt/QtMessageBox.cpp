/*
 * Asks the person something in a modal box and turns the button pressed into a MessageAnswer. One
 * overload derives standard buttons from the message code, the other takes the caller's button
 * texts; both share the icon choice and the line-break conversion. The default and escape buttons
 * are settled before exec(), which blocks until the box closes.
 */
#include "desktop/qt/QtMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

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

// Only the pair is replaced, so "a\r\nb" becomes "a\nb" while a lone "\r" stays as it is.
QString plainText(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
} // namespace

MessageAnswer QtMessageBox::show(const QString &text, MessageCode code, const QString &title)
{
    // OK alone is the fallback for a code that asks for neither set. Escape picks the least
    // committing button on offer: Cancel where there is one, otherwise No.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    if (hasYesNoCancel(code)) {
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
    } else if (hasYesNo(code)) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
    }
    QMessageBox box(iconFor(code), title, plainText(text), buttons, window_.data());
    // Listing texts go into messages as typed; they must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    // The second button is No in both larger sets, so Cancel is never the default, even with three
    // buttons.
    if (buttons == QMessageBox::Ok)
        box.setDefaultButton(QMessageBox::Ok);
    else
        box.setDefaultButton(defaultsToSecondButton(code) ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(escape);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        // A box with OK alone has no other answer; closing any other box answers with its escape button.
        return MessageAnswer::Ok;
    }
}

MessageAnswer QtMessageBox::show(const QString &text, MessageCode code, const QString &title,
                                 const MessageButtons &buttons)
{
    QMessageBox box(iconFor(code), title, plainText(text), QMessageBox::NoButton, window_.data());
    box.setTextFormat(Qt::PlainText);
    QPushButton *offer = box.addButton(buttons.offer, QMessageBox::AcceptRole);
    // A box finds no escape button among an accepting and a destructive one, and then ignores Escape and closing.
    const QMessageBox::ButtonRole declining = !buttons.cancel.isEmpty() ? QMessageBox::NoRole
                                              : buttons.escapeDeclines  ? QMessageBox::RejectRole
                                                                        : QMessageBox::DestructiveRole;
    // With a cancel text, the reject role is left to the cancel button and this one takes NoRole.
    QPushButton *decline = box.addButton(buttons.decline, declining);
    QPushButton *cancel = buttons.cancel.isEmpty() ? nullptr : box.addButton(buttons.cancel, QMessageBox::RejectRole);
    box.setDefaultButton(defaultsToSecondButton(code) ? decline : offer);
    if (cancel)
        box.setEscapeButton(cancel);
    else if (buttons.escapeDeclines)
        box.setEscapeButton(decline);
    // The return value of exec() has no defined meaning for custom buttons, so the answer comes
    // from comparing clickedButton() with the pointers kept above.
    box.exec();
    if (box.clickedButton() == offer)
        return MessageAnswer::Yes;
    // Without a cancel button, whatever is not the offer counts as No; with one, leaving by Escape
    // gives Cancel.
    return box.clickedButton() == decline || !cancel ? MessageAnswer::No : MessageAnswer::Cancel;
}
