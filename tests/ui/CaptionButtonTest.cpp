/*
 * Checks how a caption is broken into lines, and that a CaptionButton paints the same pixels as
 * the style would. For the second part each case is painted on the button and on a reference that
 * hands its lines to drawItemText, and the grabbed images are compared. The reference takes its
 * line breaks from wrapCaption too, so the breaks themselves are pinned by the first test.
 */
#include "ui/CaptionButton.h"

#include <QFontMetrics>
#include <QImage>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <gtest/gtest.h>

TEST(CaptionButtonTest, WrapsAtSpacesKeepingInnerRunsAndTheAccessKey)
{
    const QFontMetrics metrics{QFont()};
    const QString caption = QStringLiteral("    Add           &Item     ");
    // 10000 is far more than the caption needs, so nothing breaks: only the outer spaces go, and
    // the inner run stays.
    EXPECT_EQ(CaptionButton::wrapCaption(caption, metrics, 10000), QStringList{"Add           &Item"});
    // Just wide enough for "Add", so the break falls in the run of spaces, which then shows on
    // neither line.
    EXPECT_EQ(CaptionButton::wrapCaption(caption, metrics, metrics.horizontalAdvance(QStringLiteral("Add"))),
              (QStringList{"Add", "&Item"}));
    // A word wider than the button stays whole on its own line.
    EXPECT_EQ(CaptionButton::wrapCaption(QStringLiteral("Remove &Selection"), metrics, 1),
              (QStringList{"Remove", "&Selection"}));
    EXPECT_EQ(CaptionButton::spokenCaption(caption), QStringLiteral("Add Item"));
}

namespace {
// The caption as the style draws an item's text, line by line, on the same bevel: what a caption button looks like.
class StyleDrawnCaption : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        // With the text taken out the style paints the bevel alone; left in, the caption would
        // also be drawn underneath the wrapped lines.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        if (option.state & (QStyle::State_On | QStyle::State_Sunken))
            area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        const QStringList lines = CaptionButton::wrapCaption(caption, option.fontMetrics, area.width());
        int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
            flags |= Qt::TextHideMnemonic;
        const int lineHeight = option.fontMetrics.height();
        // Centres the block of lines: in an area 29 high, two lines of 13 start (29 - 26) / 2 = 1
        // below its top. Lines taller than the area give a negative offset and stick out above and
        // below alike.
        int top = area.top() + (area.height() - lineHeight * static_cast<int>(lines.size())) / 2;
        for (const QString &line : lines) {
            painter.drawItemText(QRect(area.left(), top, area.width(), lineHeight), flags, option.palette, isEnabled(),
                                 line, QPalette::ButtonText);
            top += lineHeight;
        }
    }
};

QImage drawn(QPushButton &button, const QString &caption, bool down, bool enabled)
{
    button.setText(caption);
    button.setDown(down);
    button.setEnabled(enabled);
    // grab renders the widget without its being shown, so neither button needs a window on the
    // screen.
    return button.grab().toImage();
}
} // namespace

TEST(CaptionButtonTest, DrawsItsCaptionExactlyAsTheStyleDrawsItemText)
{
    struct Case
    {
        const char *caption;
        QSize size;
        bool down, enabled;
    };
    const Case cases[] = {
        {"&Remove Selected", {57, 33}, false, true},  {"&Remove Selected", {57, 33}, true, true},
        {"&Remove Selected", {57, 33}, false, false}, {"    Add           &Item     ", {57, 33}, false, true},
        {"Cats && &Dogs", {120, 24}, false, true},    {"A caption far wider than its button", {40, 20}, true, true},
    };
    for (const Case &c : cases) {
        CaptionButton button{QString()};
        StyleDrawnCaption reference;
        for (QPushButton *b : {static_cast<QPushButton *>(&button), static_cast<QPushButton *>(&reference)})
            b->resize(c.size);
        const QString caption = QString::fromLatin1(c.caption);
        EXPECT_EQ(drawn(button, caption, c.down, c.enabled), drawn(reference, caption, c.down, c.enabled))
            << c.caption << (c.down ? " pressed" : "") << (c.enabled ? "" : " disabled");
        // Drawn a second time from the lines kept, it still looks the same.
        EXPECT_EQ(drawn(button, caption, c.down, c.enabled), drawn(reference, caption, c.down, c.enabled));
    }
}
