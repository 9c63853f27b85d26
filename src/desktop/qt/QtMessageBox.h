/*
 * Message boxes over the program's window, with either standard buttons or the caller's own.
 */
#pragma once

#include "desktop/MessageBox.h"

#include <QPointer>
#include <QWidget>

class QtMessageBox : public MessageBox
{
public:
    explicit QtMessageBox(const QPointer<QWidget> &window)
        : window_(window)
    {}
    MessageAnswer show(const QString &text, MessageCode code, const QString &title) override;
    MessageAnswer show(const QString &text, MessageCode code, const QString &title,
                       const MessageButtons &buttons) override;

private:
    /* A reference to the owner's pointer, which must outlive this object; a later change of window
       is seen. */
    const QPointer<QWidget> &window_;
};
