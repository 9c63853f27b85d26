#pragma once

#include <QString>

#include <vector>

// A QR code as its modules: width by width, row by row, true for a dark module.
struct PhoneCode
{
    int width = 0;
    std::vector<bool> modules;
    // What the code holds.
    QString text;

    bool isDark(int x, int y) const { return modules[static_cast<std::size_t>(y * width + x)]; }
};

// A dialog showing codes that a phone's camera reads from the screen, one at a time and numbered, each with its
// text beside it; Copy puts the whole text on the clipboard. It returns when the person closes it.
class PhoneCodeBox
{
public:
    virtual ~PhoneCodeBox() = default;
    virtual void show(const std::vector<PhoneCode> &codes, const QString &wholeText, const QString &title) = 0;
};
