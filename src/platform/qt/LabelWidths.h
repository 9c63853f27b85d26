#pragma once

#include <QFontMetricsF>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// The widths of labels in one font, quick enough to measure every label of a full listing: a label of
// Latin-1 letters is the sum of its letters' advances and of the kerning between each two neighbours,
// each measured once. Laying out a label as drawing does costs some hundred times more.
class LabelWidths
{
public:
    explicit LabelWidths(const QFont &font);

    // The width the text takes when drawn on one line, or nothing when it holds a letter that needs
    // more than its neighbour to be placed.
    std::optional<qreal> width(QStringView text);

private:
    // Advances are kept in the sixty-fourths of a pixel that text layout works in.
    std::int32_t advance(int letter);
    std::int32_t kerning(int first, int second);

    QFontMetricsF metrics_;
    std::vector<std::int32_t> advances_;
    std::vector<std::vector<std::int16_t>> kernings_;
};
