/*
 * Fills its whole area with one colour and lets mouse events pass through it.
 */
#include "ui/EdgeLine.h"

#include <QPainter>

EdgeLine::EdgeLine(const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , colour_(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EdgeLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), colour_);
}
