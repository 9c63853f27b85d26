#include "ui/ListFrame.h"

#include <QPaintEvent>

void ListFrame::paintEvent(QPaintEvent *event)
{
    // The group box keeps its contents margins to the style's contents area, inside the lines and below the caption.
    if (contentsRect().contains(event->rect()))
        return;
    QGroupBox::paintEvent(event);
}
