#pragma once

#include "desktop/PhoneCodeBox.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QtPhoneCodeBox : public PhoneCodeBox
{
public:
    explicit QtPhoneCodeBox(const QPointer<QWidget> &window)
        : window_(window)
    {}
    void show(const std::vector<PhoneCode> &codes, const QString &wholeText, const QString &title) override;

    // The quiet zone a reader needs around a code, in modules.
    static constexpr int quietZone = 4;
    // The code in black on white with its quiet zone, each module moduleSize pixels square.
    static QImage picture(const PhoneCode &code, int moduleSize);
    // Large enough for a phone's camera at arm's length, whatever the code's size.
    static int moduleSizeFor(const PhoneCode &code);

private:
    const QPointer<QWidget> &window_;
};
