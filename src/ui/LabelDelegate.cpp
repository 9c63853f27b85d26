#include "ui/LabelDelegate.h"

#include "model/TextLimit.h"
#include "ui/LabelWidths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtMath>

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
