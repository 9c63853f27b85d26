#pragma once

#include <QString>

// The printer as a line printer: lines of text in the current font, bold and size switched between
// lines, and text that starts at a tab column counted in average character widths of the current font.
// A text too long for the line wraps onto further lines at its column; a page ends where the next
// line does not fit. A document starts with the first line and goes to the printer with endDoc(), or
// to a preview with previewDoc(); failures throw NumberedError.
class Printer
{
public:
    virtual ~Printer() = default;
    // The file that endDoc() writes instead of sending the pages to a printer; empty for a printer.
    virtual QString outputFile() = 0;
    // The next line printed goes on the same page as the line after it.
    virtual void keepWithNext() = 0;
    virtual void setBold(bool bold) = 0;
    virtual void setFontSize(double points) = 0;
    // Every page ends with this line at this size: %1 the page's number, %2 the number of pages.
    virtual void setPageNumbers(const QString &format, double points) = 0;
    // The text keeps at least this far from every edge of the paper, in millimetres.
    virtual void setMinimumMargins(double millimetres) = 0;
    // A page begun by one of the lines printed from now on starts with this text in the current font;
    // an empty text for none.
    virtual void setContinuedHeading(const QString &text) = 0;
    // A text printed from now on that wraps goes on this many columns further in than where it starts; 0 for none.
    virtual void setHangingIndent(int columns) = 0;
    virtual void printLine(const QString &text) = 0;
    virtual void printAtTab(int column, const QString &text) = 0;
    virtual void endDoc() = 0;
    // Shows the document's pages as endDoc() would print them; the person may print them from there.
    virtual void previewDoc() = 0;
};
