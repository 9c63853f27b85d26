#include "platform/qt/LabelWidths.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int letterCount = 256;
constexpr std::int32_t unknownAdvance = std::numeric_limits<std::int32_t>::min();
constexpr std::int16_t unknownKerning = std::numeric_limits<std::int16_t>::min();
// DEL never shows, so its place holds the ellipsis that ends a label the tree cuts.
constexpr int ellipsisLetter = 0x7f;

// The letter's place in the tables, or -1 for a letter they do not hold: controls, the soft hyphen,
// and everything beyond Latin-1 but the ellipsis.
int letterOf(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff && u != 0xad))
        return u;
    return u == 0x2026 ? ellipsisLetter : -1;
}

QChar charOf(int letter)
{
    return letter == ellipsisLetter ? QChar(0x2026) : QChar(static_cast<char16_t>(letter));
}

std::int32_t sixtyFourths(qreal pixels)
{
    return static_cast<std::int32_t>(std::lround(pixels * 64));
}
} // namespace

LabelWidths::LabelWidths(const QFont &font)
    : metrics_(font)
    , advances_(letterCount, unknownAdvance)
    , kernings_(letterCount)
{}

std::int32_t LabelWidths::advance(int letter)
{
    std::int32_t &known = advances_[static_cast<std::size_t>(letter)];
    if (known == unknownAdvance)
        known = sixtyFourths(metrics_.horizontalAdvance(charOf(letter)));
    return known;
}

std::int32_t LabelWidths::kerning(int first, int second)
{
    // A row of the table for each first letter that has come, so that a few letters take little room.
    std::vector<std::int16_t> &row = kernings_[static_cast<std::size_t>(first)];
    if (row.empty())
        row.assign(letterCount, unknownKerning);
    std::int16_t &known = row[static_cast<std::size_t>(second)];
    if (known == unknownKerning) {
        const QChar letters[] = {charOf(first), charOf(second)};
        const QString pair(letters, 2);
        const std::int32_t kern = sixtyFourths(metrics_.horizontalAdvance(pair)) - advance(first) - advance(second);
        known = static_cast<std::int16_t>(std::clamp<std::int32_t>(kern, unknownKerning + 1, 0x7fff));
    }
    return known;
}

std::optional<qreal> LabelWidths::width(QStringView text)
{
    std::int64_t total = 0;
    int previous = -1;
    for (QChar c : text) {
        const int letter = letterOf(c);
        if (letter < 0)
            return std::nullopt;
        total += advance(letter);
        if (previous >= 0)
            total += kerning(previous, letter);
        previous = letter;
    }
    return static_cast<qreal>(total) / 64;
}
