#pragma once

#include <QFontMetricsF>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The widths of labels in one font, quick enough to measure every label of a full listing: a label of
// Latin, Greek or Cyrillic letters is the sum of its letters' advances and of the kerning between each two
// neighbours, each measured once, and of how far its last letter reaches past its advance. Laying out a
// label as drawing does costs some hundred times more.
class LabelWidths
{
public:
    explicit LabelWidths(const QFont &font);

    // The width the text takes when drawn on one line, or nothing when it holds a letter that needs
    // more than its neighbour to be placed.
    std::optional<qreal> width(QStringView text);
    // The width of the text laid out on one line, as an item view lays it out to draw it.
    static qreal drawnWidth(const QString &text, const QFont &font);

private:
    // Advances are kept in the sixty-fourths of a pixel that text layout works in.
    std::int32_t advance(int letter);
    std::int32_t kerning(int first, int second);
    std::int32_t overhang(int letter);

    QFont font_;
    QFontMetricsF metrics_;
    std::vector<std::int32_t> advances_;
    std::vector<std::int32_t> overhangs_;
    std::vector<std::unique_ptr<std::int16_t[]>> kernings_;
};
