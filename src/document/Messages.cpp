/*
 * Joins an error's number and description into one line of text and shows it through the caller's
 * message box.
 */
#include "document/Messages.h"

#include "desktop/MessageBox.h"
#include "model/NumberedError.h"

namespace Messages {
void showError(MessageBox &messages, const NumberedError &error)
{
    messages.show(QStringLiteral("Error Number:  ") + QString::number(error.number()) + QStringLiteral(" - ") +
                      error.description(),
                  MessageCode::Exclamation, editTitle);
}
} // namespace Messages
