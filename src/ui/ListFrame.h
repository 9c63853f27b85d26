#pragma once

#include <QGroupBox>

// One of the window's two frames: a group box whose lines and caption lie in the margins around its
// contents. A repaint within the contents (a button pressed, a list's scroll bar moved) has nothing of
// the frame to draw, so the frame does not lay out its caption again for it.
class ListFrame : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};
