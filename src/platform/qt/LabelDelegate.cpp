/*
 * Limits label editing to MaxTextLength characters by adjusting the line edit that the standard
 * delegate creates; another kind of editor passes through unchanged.
 */
#include "platform/qt/LabelDelegate.h"

#include "platform/TextLimit.h"

#include <QLineEdit>

QWidget *LabelDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(MaxTextLength);
    return editor;
}
