/*
 * Asks for a line of text over whichever window the shared pointer holds when asked; cancelling
 * gives an empty string.
 */
#pragma once

#include "desktop/InputBox.h"

#include <QPointer>
#include <QWidget>

class QtInputBox : public InputBox
{
public:
    explicit QtInputBox(const QPointer<QWidget> &window)
        : window_(window)
    {}
    QString ask(const QString &prompt, const QString &title) override;

private:
    const QPointer<QWidget> &window_;
};
