#pragma once

#include <QString>

// A modal message box's buttons and icon, added up as the desktop has always numbered them:
// 0 OK only, 4 Yes and No; 16 critical, 32 question, 48 exclamation, 64 information.
enum class MessageCode
{
    Critical = 16,
    Question = 32,
    YesNoQuestion = 36,
    Exclamation = 48,
    Information = 64,
    YesNoInformation = 68
};

constexpr bool hasYesNo(MessageCode code)
{
    return (static_cast<int>(code) & 0x0f) == 4;
}
// The icon part alone: Critical, Question, Exclamation or Information.
constexpr MessageCode iconOf(MessageCode code)
{
    return static_cast<MessageCode>(static_cast<int>(code) & 0x70);
}

enum class MessageAnswer
{
    Ok,
    Yes,
    No
};

class MessageBox
{
public:
    virtual ~MessageBox() = default;
    // Shows the text as plain text, never as markup, and waits for the answer.
    virtual MessageAnswer show(const QString &text, MessageCode code, const QString &title) = 0;
};
