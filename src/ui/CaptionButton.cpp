/*
 * Paints a push button in two layers: the style draws the button with its text emptied, then the
 * caption goes on top line by line. Each paint first calls wrap(), which refills lines_ and
 * laidOut_ only when its inputs differ from the last ones. The height of the block comes from
 * lines_, so wrap() has to run before anything is placed. An enabled button draws the prepared
 * layouts, while a disabled one passes the raw lines to the style.
 */
#include "ui/CaptionButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// Gives the text as it is measured and spoken. The character after a "&" is copied unseen, so
// "Save && E&xit" becomes "Save & Exit". A "&" at the very end has nothing to mark and is kept.
QString withoutMnemonic(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// One line of the caption laid out as QPainter::drawText lays out a line with an access key: the "&" dropped
// ("&&" stands for itself) and the key's letter underlined when the style shows keys.
std::unique_ptr<QTextLayout> laidOutLine(const QString &line, const QFont &font, const QPaintDevice *device,
                                         Qt::LayoutDirection direction, bool underlineKey)
{
    QString text;
    QList<QTextLayout::FormatRange> underlines;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('&')) {
            if (++i == line.size())
                break;
            if (line[i] != QLatin1Char('&') && underlineKey) {
                QTextLayout::FormatRange key;
                // The position counts in the stripped text, not in the line: for "E&xit" text
                // holds only "E" here, so the underline starts at 1.
                key.start = static_cast<int>(text.size());
                key.length = 1;
                key.format.setFontUnderline(true);
                underlines.append(key);
            }
        }
        text += line[i];
    }
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option;
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setFormats(underlines);
    // Keeps the shaped glyphs after endLayout(), so that later paints can draw the line without
    // shaping it again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine laidOut = layout->createLine();
    // Far wider than a button, so the text stays on this one line; paintEvent() relies on that
    // when it reads only lineAt(0).
    laidOut.setLineWidth(0x01000000);
    laidOut.setPosition({});
    layout->endLayout();
    return layout;
}
} // namespace

CaptionButton::CaptionButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAccessibleName(spokenCaption(caption));
}

// Fills each line greedily and always gives it at least one word, so a word wider than the width
// stands alone and overflows. With "Add  New Item" the words span 0-3, 5-8 and 9-13; if only the
// first two fit together, the lines are "Add  New", both spaces kept, and "Item". An empty or
// blank caption gives no lines.
QStringList CaptionButton::wrapCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    struct Word
    {
        // The end is one past the word's last character, so end minus start is a length.
        qsizetype start, end;
    };
    std::vector<Word> words;
    for (qsizetype i = 0; i < caption.size();) {
        if (caption[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < caption.size() && caption[i] != QLatin1Char(' '))
            ++i;
        words.push_back({start, i});
    }

    QStringList lines;
    std::size_t first = 0;
    while (first < words.size()) {
        // Take words while the line, with its inner spaces as given, still fits.
        std::size_t last = first;
        while (last + 1 < words.size()) {
            const QString longer = caption.mid(words[first].start, words[last + 1].end - words[first].start);
            // Measured without the markers, which take no room when drawn.
            if (metrics.horizontalAdvance(withoutMnemonic(longer)) > width)
                break;
            ++last;
        }
        lines << caption.mid(words[first].start, words[last].end - words[first].start);
        first = last + 1;
    }
    return lines;
}

QString CaptionButton::spokenCaption(const QString &caption)
{
    return withoutMnemonic(caption).simplified();
}

void CaptionButton::wrap(const QString &caption, const QFontMetrics &metrics, int width, bool underlineKey)
{
    if (width == wrappedWidth_ && caption == wrappedCaption_ && metrics == wrappedMetrics_ &&
        underlineKey == underlinedKey_)
        return;
    lines_ = wrapCaption(caption, metrics, width);
    laidOut_.clear();
    for (const QString &line : lines_)
        laidOut_.push_back(laidOutLine(line, font(), this, layoutDirection(), underlineKey));
    wrappedCaption_ = caption;
    wrappedMetrics_ = metrics;
    wrappedWidth_ = width;
    underlinedKey_ = underlineKey;
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Taken before the option's text is cleared, as wrap() still needs it.
    const QString caption = option.text;
    // The bevel and focus frame come from the style; the caption is drawn here, wrapped.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A pressed or checked button moves its caption by the style's shift, to follow the bevel.
    if (option.state & (QStyle::State_On | QStyle::State_Sunken))
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    const bool underlineKey = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this);
    wrap(caption, option.fontMetrics, area.width(), underlineKey);
    const int lineHeight = option.fontMetrics.height();
    // Centres the block of lines: with area top 4, height 40 and two lines of 15, the first starts
    // at 4 + (40 - 30) / 2 = 9 and the second at 24. A block taller than the area starts above it.
    int top = area.top() + (area.height() - lineHeight * static_cast<int>(lines_.size())) / 2;
    if (!isEnabled()) {
        // A disabled caption is left to the style, which may etch it.
        const int flags =
            Qt::AlignHCenter | Qt::AlignTop | (underlineKey ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
        // These lines still hold their "&", so the flags need a mnemonic mode even when no key is
        // underlined.
        for (const QString &line : lines_) {
            painter.drawItemText(QRect(area.left(), top, area.width(), lineHeight), flags, option.palette, false, line,
                                 QPalette::ButtonText);
            top += lineHeight;
        }
        return;
    }
    // Drawn as the style draws an item's text: in the button-text colour, centred, clipped only when it overflows.
    const QPen pen = painter.pen();
    painter.setPen(QPen(option.palette.brush(QPalette::ButtonText), pen.widthF()));
    for (const auto &layout : laidOut_) {
        const QRect lineRect(area.left(), top, area.width(), lineHeight);
        const QTextLine line = layout->lineAt(0);
        const bool clipped = line.naturalTextWidth() > lineRect.width() || line.height() > lineRect.height();
        if (clipped) {
            // Each clip must be undone before the next line: intersected with that line's
            // rectangle, it would leave nothing to draw in.
            painter.save();
            painter.setClipRect(lineRect, Qt::IntersectClip);
        }
        // A line that is too wide gets a negative offset and loses the same amount on both sides:
        // advance 100 in width 80 starts at -10.
        layout->draw(&painter, QPointF(lineRect.x() + (lineRect.width() - line.horizontalAdvance()) / 2, top));
        if (clipped)
            painter.restore();
        top += lineHeight;
    }
    painter.setPen(pen);
}
