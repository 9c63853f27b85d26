#pragma once

#include <QString>

// A modal message box. The code adds up buttons and icon as the desktop has always numbered them:
// 0 OK only, 4 Yes and No; 16 critical, 32 question, 48 exclamation, 64 information.
namespace MessageCode {
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int YesNoQuestion = 36;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int YesNoInformation = 68;

inline constexpr int YesNoButtons = 4;
inline constexpr int IconMask = 0x70;

inline constexpr bool hasYesNo(int code)
{
    return (code & 0x0f) == YesNoButtons;
}
inline constexpr int icon(int code)
{
    return code & IconMask;
}
} // namespace MessageCode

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
    virtual MessageAnswer show(const QString &text, int code, const QString &title) = 0;
};
