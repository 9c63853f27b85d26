#pragma once

#include <QString>

// A modal message box's buttons and icon, added up into one code that a command passes as a whole:
// 0 OK only, 3 Yes, No and Cancel, 4 Yes and No; 16 critical, 32 question, 48 exclamation, 64 information;
// 256 the second button, not the first, as the default.
enum class MessageCode
{
    Critical = 16,
    Question = 32,
    QuestionDefaultSecond = 288,
    YesNoCancelQuestion = 35,
    YesNoQuestion = 36,
    Exclamation = 48,
    Information = 64,
    YesNoInformation = 68,
    ExclamationDefaultSecond = 304,
    YesNoQuestionDefaultNo = 292
};

constexpr bool hasYesNo(MessageCode code)
{
    return (static_cast<int>(code) & 0x0f) == 4;
}
constexpr bool hasYesNoCancel(MessageCode code)
{
    return (static_cast<int>(code) & 0x0f) == 3;
}
constexpr bool defaultsToSecondButton(MessageCode code)
{
    return (static_cast<int>(code) & 0x300) == 0x100;
}
// The icon part alone: Critical, Question, Exclamation or Information.
constexpr MessageCode iconOf(MessageCode code)
{
    return static_cast<MessageCode>(static_cast<int>(code) & 0x70);
}

// Escape and closing the box answer Cancel where the box has it, and No where it has Yes and No only.
enum class MessageAnswer
{
    Ok,
    Yes,
    No,
    Cancel
};

// The buttons of a question that names what each does: the first offers what the question is about, the second
// declines it, and a third, where there is one, gives up the whole command.
struct MessageButtons
{
    QString offer;
    QString decline;
    // Whether Escape and closing the box decline. Where declining destroys something, they do nothing: only the
    // button does it.
    bool escapeDeclines = true;
    QString cancel = {};
};

class MessageBox
{
public:
    virtual ~MessageBox() = default;
    // Shows the text as plain text, never as markup, and waits for the answer.
    virtual MessageAnswer show(const QString &text, MessageCode code, const QString &title) = 0;
    // Asks with the code's icon and the named buttons; the offer is the default unless the code makes
    // the second button the default. Answers Yes for the offer, No for the second and Cancel for the third;
    // Escape and closing the box answer Cancel where there is a third button, and No otherwise where the
    // buttons let them.
    virtual MessageAnswer show(const QString &text, MessageCode code, const QString &title,
                               const MessageButtons &buttons) = 0;
};
