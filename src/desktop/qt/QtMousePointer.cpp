/*
 * Switches the whole application between wait cursor and normal cursor. Qt stacks override
 * cursors, so hourglass_ lets repeated requests push only one.
 */
#include "desktop/qt/QtMousePointer.h"

#include <QCursor>
#include <QGuiApplication>

QtMousePointer::~QtMousePointer()
{
    // Takes back a wait cursor still showing.
    setPointer(PointerCode::Default);
}

void QtMousePointer::setPointer(PointerCode code)
{
    const bool hourglass = code == PointerCode::Hourglass;
    if (hourglass == hourglass_)
        return;
    hourglass_ = hourglass;
    if (hourglass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
