#pragma once

#include <QProxyStyle>

// The desktop's own style, but for when one picture is read: the menu bar's overflow button, shown only
// when the menus do not fit beside each other, reads its picture when it is first drawn, not when the
// menu bar is made. Reading it at start-up would load every image format plug-in there is.
class ProgramStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap picture, const QStyleOption *option, const QWidget *widget) const override;
};
