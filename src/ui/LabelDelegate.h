#pragma once

#include <QStyledItemDelegate>

// Draws the tree's labels and edits them in place, in an editor that takes no more than the program's
// longest text.
class LabelDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // What the index's row takes beside its label's text (picture, margins), as sizeHint() measures it.
    int widthBesideText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    // Undo and Redo in an editor that has nothing of its own to take back are the window's: they reach the
    // listing's history.
    bool eventFilter(QObject *object, QEvent *event) override;
};
