#include "ui/LabelWidths.h"

#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
// Latin, Greek and Cyrillic: letters that are drawn one beside the other, with no shaping but kerning.
constexpr int letterCount = 0x530;
constexpr std::int32_t unknownAdvance = std::numeric_limits<std::int32_t>::min();
constexpr std::int16_t unknownKerning = std::numeric_limits<std::int16_t>::min();
// DEL never shows, so its place holds the ellipsis that ends a label the tree cuts.
constexpr int ellipsisLetter = 0x7f;

// Whether the tables hold the character below their end: not controls, the soft hyphen, or marks that combine
// with the letter before them. Looked up once for all, as every letter of every label is.
const std::array<bool, letterCount> &heldLetters()
{
    static const std::array<bool, letterCount> held = [] {
        std::array<bool, letterCount> table{};
        for (int u = 0; u < letterCount; ++u)
            table[static_cast<std::size_t>(u)] =
                !(u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xad || QChar(static_cast<char16_t>(u)).isMark());
        return table;
    }();
    return held;
}

// The letter's place in the tables, or -1 for a letter they do not hold: those above, and everything beyond
// Cyrillic but the ellipsis.
int letterOf(QChar c, const std::array<bool, letterCount> &held)
{
    const char16_t u = c.unicode();
    if (u < letterCount)
        return held[u] ? u : -1;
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
    : font_(font)
    , metrics_(font)
    , advances_(letterCount, unknownAdvance)
    , overhangs_(letterCount, unknownAdvance)
    , kernings_(letterCount)
{}

std::int32_t LabelWidths::advance(int letter)
{
    std::int32_t &known = advances_[static_cast<std::size_t>(letter)];
    if (known == unknownAdvance)
        known = sixtyFourths(metrics_.horizontalAdvance(charOf(letter)));
    return known;
}

std::int32_t LabelWidths::overhang(int letter)
{
    // Layout widens a line by as much as its last letter's ink reaches past its advance.
    std::int32_t &known = overhangs_[static_cast<std::size_t>(letter)];
    if (known == unknownAdvance)
        known = sixtyFourths(drawnWidth(QString(charOf(letter)), font_)) - advance(letter);
    return known;
}

qreal LabelWidths::drawnWidth(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
    layout.endLayout();
    return line.naturalTextWidth();
}

std::int32_t LabelWidths::kerning(int first, int second)
{
    // A row of the table for each first letter that has come, so that a few letters take little room.
    std::unique_ptr<std::int16_t[]> &row = kernings_[static_cast<std::size_t>(first)];
    if (!row) {
        row = std::make_unique<std::int16_t[]>(letterCount);
        std::fill_n(row.get(), letterCount, unknownKerning);
    }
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
    const std::array<bool, letterCount> &held = heldLetters();
    std::int64_t total = 0;
    int previous = -1;
    // The kerning after the previous letter, read straight from its row where known.
    const std::int16_t *after = nullptr;
    for (QChar c : text) {
        const int letter = letterOf(c, held);
        if (letter < 0)
            return std::nullopt;
        const auto place = static_cast<std::size_t>(letter);
        const std::int32_t known = advances_[place];
        total += known != unknownAdvance ? known : advance(letter);
        if (after) {
            const std::int16_t kern = after[place];
            total += kern != unknownKerning ? kern : kerning(previous, letter);
        }
        previous = letter;
        after = kernings_[place].get();
        if (!after) {
            kerning(letter, letter);
            after = kernings_[place].get();
        }
    }
    if (previous >= 0)
        total += overhang(previous);
    return static_cast<qreal>(total) / 64;
}
