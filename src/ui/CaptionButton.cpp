#include "ui/CaptionButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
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
} // namespace

CaptionButton::CaptionButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAccessibleName(spokenCaption(caption));
}

QStringList CaptionButton::wrapCaption(const QString &caption, const QFontMetrics &metrics, int width)
{
    struct Word
    {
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

const QStringList &CaptionButton::linesFor(const QString &caption, const QFontMetrics &metrics, int width)
{
    if (width != wrappedWidth_ || caption != wrappedCaption_ || metrics != wrappedMetrics_) {
        lines_ = wrapCaption(caption, metrics, width);
        wrappedCaption_ = caption;
        wrappedMetrics_ = metrics;
        wrappedWidth_ = width;
    }
    return lines_;
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The bevel and focus frame come from the style; the caption is drawn here, wrapped.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (option.state & (QStyle::State_On | QStyle::State_Sunken))
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    const QStringList &lines = linesFor(caption, option.fontMetrics, area.width());
    int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    const int lineHeight = option.fontMetrics.height();
    int top = area.top() + (area.height() - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const QString &line : lines) {
        painter.drawItemText(QRect(area.left(), top, area.width(), lineHeight), flags, option.palette, isEnabled(),
                             line, QPalette::ButtonText);
        top += lineHeight;
    }
}
