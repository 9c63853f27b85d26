#pragma once

#include <QString>

class MessageBox;
class NumberedError;

// Texts that several commands share.
namespace Messages {
inline const QString editTitle = QStringLiteral("Sorvix Edit...");
// Where a message has two lines, they are joined the way the desktop has always joined them.
inline const QString lineBreak = QStringLiteral("\r\n");

// "Error Number:  ", the number, " - ", the description, with the exclamation icon.
void showError(MessageBox &messages, const NumberedError &error);
} // namespace Messages
