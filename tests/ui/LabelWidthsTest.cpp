/*
 * Checks LabelWidths against Qt's text layout at two font sizes. Text it can measure must come out
 * as wide as the layout draws it, and text that needs real shaping must give no width, so that the
 * caller knows to lay it out.
 */
#include "ui/LabelWidths.h"

#include <QApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {
// The width of a line of text as an item view lays it out to draw it.
qreal drawnWidth(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than any text here, so nothing wraps and the one line holds it all.
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.naturalTextWidth();
}
} // namespace

TEST(LabelWidthsTest, LettersDrawnSideBySideMeasureAsDrawnAndOthersAreLeftToLayout)
{
    for (int size : {8, 11}) {
        QFont font = QApplication::font();
        font.setPointSize(size);
        LabelWidths widths(font);
        // Includes kerned pairs, a trailing space and the empty string, which must give a width
        // too, not nothing.
        const QString measured[] = {
            QStringLiteral("My List"),
            QStringLiteral("AVAVA To Wa Yo LT Ty"),
            QStringLiteral("Sunscreen, factor fifty: \"the blue one\" (200 ml) & co."),
            QString::fromUtf8("Äpfel, Łódź, Ærø, «Tôt», naïve"),
            QString::fromUtf8("Яблоки и груши, Ελληνικά"),
            QString(259, QLatin1Char('W')) + QChar(0x2026),
            QStringLiteral("Gift"),
            QStringLiteral("Kraft "),
            QStringLiteral("f"),
            QString(),
        };
        for (const QString &text : measured) {
            const std::optional<qreal> width = widths.width(text);
            ASSERT_TRUE(width.has_value()) << text.toStdString();
            EXPECT_DOUBLE_EQ(*width, drawnWidth(text, font)) << size << " pt: " << text.toStdString();
        }
        // Combining accents, ideographs, right-to-left letters, a tab and a soft hyphen: a sum of
        // single letter widths cannot be relied on for these.
        const QString laidOut[] = {
            QString::fromUtf8("日本語"), QString::fromUtf8("e\u0301te\u0301"),  QString::fromUtf8("مرحبا"),
            QStringLiteral("tab\there"), QString::fromUtf8("soft\u00adhyphen"),
        };
        for (const QString &text : laidOut)
            EXPECT_FALSE(widths.width(text).has_value()) << text.toStdString();
    }
}
