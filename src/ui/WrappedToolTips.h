#pragma once

#include <QObject>
#include <QString>

// Shows every tooltip of the program's widgets in lines of about 60 characters, broken between words, rather
// than in one line across the screen; the texts stay plain text, as they are set. Watches the application.
class WrappedToolTips : public QObject
{
    Q_OBJECT
public:
    explicit WrappedToolTips(QObject *parent = nullptr);

    // The text with a line break before each word that would take its line past `width` characters; the breaks
    // it holds stay, and a word longer than a line has a line of its own.
    static QString wrap(const QString &text, int width = 60);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
