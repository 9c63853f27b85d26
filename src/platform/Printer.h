#pragma once

#include <QString>

// The printer as a line printer: lines of text in the current font, bold and size switched between
// lines, and text that starts at a tab column counted in average character widths of the current font.
// A document starts with the first line and goes to the printer with endDoc(), which throws
// NumberedError when it cannot be printed.
class Printer
{
public:
    virtual ~Printer() = default;
    virtual void setBold(bool bold) = 0;
    virtual void setFontSize(double points) = 0;
    virtual void printLine(const QString &text) = 0;
    virtual void printAtTab(int column, const QString &text) = 0;
    virtual void endDoc() = 0;
};
