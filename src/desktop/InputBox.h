#pragma once

#include <QString>

class InputBox
{
public:
    virtual ~InputBox() = default;
    // Asks for one line of text with no default; Cancel gives an empty string. The line takes at most
    // MaxTextLength characters.
    virtual QString ask(const QString &prompt, const QString &title) = 0;
};
