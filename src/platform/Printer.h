#pragma once

#include <QString>

// The printer as a line printer: lines of text in the current font, bold and size switched between
// lines, and text that starts at a tab column counted in average character widths of the current font.
// A text too long for the line wraps onto further lines at its column; a page ends where the next
// line does not fit. A document starts with the first line and goes to the printer with endDoc();
// failures throw NumberedError.
class Printer
{
public:
    virtual ~Printer() = default;
    // Whether there is anywhere to print: a printer, or a file chosen to print into.
    virtual bool isReady() = 0;
    // The next line printed goes on the same page as the line after it.
    virtual void keepWithNext() = 0;
    virtual void setBold(bool bold) = 0;
    virtual void setFontSize(double points) = 0;
    virtual void printLine(const QString &text) = 0;
    virtual void printAtTab(int column, const QString &text) = 0;
    virtual void endDoc() = 0;
};
