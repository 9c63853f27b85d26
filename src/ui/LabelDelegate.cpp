#include "ui/LabelDelegate.h"

#include "model/TextLimit.h"
#include "ui/LabelWidths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {
// The style measures a label on a line that nothing cuts.
constexpr int unbounded = 1 << 20;

// A label laid out on one line as the style lays it out, for a line of that width.
QTextLine layOut(QTextLayout &layout, const QStyleOptionViewItem &option, int width)
{
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    return line;
}

// What the style makes of the row when it asks where the text goes: the row at the origin.
QRect textPlace(const QStyle *style, QStyleOptionViewItem option, const QString &text)
{
    option.text = text;
    option.rect.moveTo(0, 0);
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
}
} // namespace

const LabelDelegate::Places &LabelDelegate::placesFor(const QStyleOptionViewItem &option, const QStyle *style) const
{
    if (places_ && places_->style == style && places_->font == option.font &&
        places_->decorationSize == option.decorationSize && places_->rowHeight == option.rect.height() &&
        places_->wholeRow == option.showDecorationSelected)
        return *places_;
    QStyleOptionViewItem letter = option;
    letter.rect.moveTo(0, 0);
    QTextLayout layout(QStringLiteral("x"), option.font);
    const QTextLine line = layOut(layout, option, unbounded);
    const QRect letterText = textPlace(style, letter, QStringLiteral("x"));
    places_ = Places{style,
                     option.font,
                     option.decorationSize,
                     option.rect.height(),
                     option.showDecorationSelected,
                     style->subElementRect(QStyle::SE_ItemViewItemDecoration, &letter, option.widget),
                     letterText,
                     qCeil(line.naturalTextWidth()),
                     line.height(),
                     option.rect.width() - letterText.width()};
    if (!option.showDecorationSelected) {
        // A label too wide for its row takes all the room the style leaves it.
        letter.rect.setWidth(256);
        places_->roomBeside = 256 - textPlace(style, letter, QString(256, QLatin1Char('x'))).width();
    }
    return *places_;
}

void LabelDelegate::paint(QPainter *painter, const QStyleOptionViewItem &viewOption, const QModelIndex &index) const
{
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The selected and the current row are drawn around the text's place, which the style works out, and an
    // edited row lies under its editor: one row or two, left to the style.
    constexpr QStyle::State aroundText = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing;
    constexpr QStyleOptionViewItem::ViewItemFeatures plain =
        QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    if ((option.state & aroundText) || option.features != plain || option.direction != Qt::LeftToRight ||
        option.decorationPosition != QStyleOptionViewItem::Left ||
        option.displayAlignment != (Qt::AlignLeft | Qt::AlignVCenter) || option.text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, viewOption, index);
        return;
    }
    const Places &places = placesFor(option, style);
    QTextLayout layout(option.text, option.font);
    const QTextLine line = layOut(layout, option, unbounded);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const int room = option.rect.width() - places.roomBeside;
    QRect text = places.letterText;
    if (places.wholeRow)
        text.setWidth(room);
    else if (line.isValid())
        text.setWidth(text.width() + qCeil(line.naturalTextWidth()) - places.letterWidth);
    // A label the style would cut, or one whose letters reach above or below the font's line, is the style's.
    if (!line.isValid() || line.height() != places.lineHeight || text.width() > room ||
        line.naturalTextWidth() > text.width() - 2 * margin) {
        QStyledItemDelegate::paint(painter, viewOption, index);
        return;
    }
    text.translate(option.rect.topLeft());
    const QRect lineRect = text.adjusted(margin, 0, -margin, 0);

    painter->save();
    painter->setClipRect(option.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    const bool enabled = option.state & QStyle::State_Enabled;
    option.icon.paint(painter, places.decoration.translated(option.rect.topLeft()), option.decorationAlignment,
                      enabled ? QIcon::Normal : QIcon::Disabled,
                      option.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
    QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->setPen(option.palette.color(group, QPalette::Text));
    // Centred in the text's place as the style centres the lines it draws.
    const QRect shown = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                            layout.boundingRect().size().toSize(), lineRect);
    layout.draw(painter, QPointF(lineRect.x(), shown.top()));
    painter->restore();
}

QWidget *LabelDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(MaxTextLength);
    return editor;
}

bool LabelDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *line = qobject_cast<QLineEdit *>(object);
        auto *key = static_cast<QKeyEvent *>(event);
        if (line && ((key->matches(QKeySequence::Undo) && !line->isUndoAvailable()) ||
                     (key->matches(QKeySequence::Redo) && !line->isRedoAvailable()))) {
            event->ignore();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

int LabelDelegate::widthBesideText(const QStyleOptionViewItem &viewOption, const QModelIndex &index) const
{
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    option.text = QStringLiteral("x");
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int withLetter = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), option.widget).width();
    return withLetter - qCeil(LabelWidths::drawnWidth(option.text, option.font));
}
