#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

#include <optional>

// Draws the tree's labels and edits them in place, in an editor that takes no more than the program's
// longest text.
class LabelDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws a row exactly as the style draws it. The style lays the label out once for each place it works out
    // (picture, text) and twice more to draw it, which is most of the cost of a row; a row that is neither
    // selected, current nor edited, whose label fits on one line of the font's height, is laid out once here.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // What the index's row takes beside its label's text (picture, margins), as sizeHint() measures it.
    int widthBesideText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    // Undo and Redo in an editor that has nothing of its own to take back are the window's: they reach the
    // listing's history.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Where the style puts a row's picture and the text of a one-letter label, from the top left of a row of the
    // width given. On every row of that font and height a label's text starts where the letter's does; its place
    // is as much wider as the label is, or, where the row is drawn selected whole, as the row is.
    struct Places
    {
        const QStyle *style;
        QFont font;
        QSize decorationSize;
        int rowHeight;
        bool wholeRow;
        QRect decoration;
        QRect letterText;
        int letterWidth;
        qreal lineHeight;
        // How much narrower than the row the widest place of a text is: a label wider than that is cut.
        int roomBeside;
    };
    const Places &placesFor(const QStyleOptionViewItem &option, const QStyle *style) const;

    mutable std::optional<Places> places_;
};
