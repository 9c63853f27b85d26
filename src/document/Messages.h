#pragma once

#include <QString>

class MessageBox;
class NumberedError;

// Texts that several commands share.
namespace Messages {
inline const QString editTitle = QStringLiteral("Sorvix Edit...");
// The break between a message's two lines, the same in every message: a carriage return and a line feed.
inline const QString lineBreak = QStringLiteral("\r\n");

// "Error Number:  ", the number, " - ", the description, with the exclamation icon.
void showError(MessageBox &messages, const NumberedError &error);
} // namespace Messages
