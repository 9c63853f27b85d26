#pragma once

#include <QFont>
#include <QString>

#include <vector>

// A document as it was printed line by line, kept so that it can be laid out on whichever printer
// it goes to: the print itself, or each page set-up of a preview.
struct PrintDocument
{
    static constexpr int none = -1;

    struct Line
    {
        QString text;
        // Where the text starts, in average character widths of its font.
        int column = 0;
        int font = 0;
        bool keepWithNext = false;
        // The line a page begun by this one starts with, in continuedHeadings.
        int continuedHeading = none;
        // How much further in than the text's start its wrapped lines go, in average character widths.
        int hangingIndent = 0;
    };

    std::vector<QFont> fonts;
    std::vector<Line> lines;
    std::vector<Line> continuedHeadings;
    QString pageNumberFormat;
    int pageNumberFont = none;
    double minimumMarginMm = 0;
};
