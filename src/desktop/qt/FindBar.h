#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The field the person types a search into, with a word on how it went. The window decides what is searched.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    QString text() const;
    // Readies the field to take a new search over the last one.
    void open();
    // A word beside the field: empty, or how the last search went.
    void setStatus(const QString &status);

Q_SIGNALS:
    // The search as typed, after each keystroke.
    void searchEdited(const QString &text);
    // Return: the next match.
    void nextRequested();
    // Escape: the bar is to close, and the found node or entry stays selected.
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *field_;
    QLabel *status_;
};
