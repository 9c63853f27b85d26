#pragma once

#include <QFrame>
#include <QList>

class QAction;
class QHBoxLayout;
class QLabel;

// A line across the window that tells the person something they should act on, with a button for each way out.
// Each place that has something to say owns a bar of its own.
class NoticeBar : public QFrame
{
    Q_OBJECT
public:
    explicit NoticeBar(QWidget *parent = nullptr);

    // Shows the text (plain text, never rich text) and a button for each action, in order.
    void showNotice(const QString &text, const QList<QAction *> &actions);
    void hideNotice();

private:
    void clearButtons();

    QLabel *text_;
    QHBoxLayout *row_;
    QList<QWidget *> buttons_;
};
