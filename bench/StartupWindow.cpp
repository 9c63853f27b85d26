// The program as its main starts it, ending at the first paint of its window: the subject of the
// start-up benchmark, linked as the program is.
#include "app/MainState.h"
#include "platform/qt/QtDesktop.h"
#include "ui/MainWindow.h"

#include <QApplication>

#include "FirstPaint.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvix"));
    QApplication::setQuitOnLastWindowClosed(false);
    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    FirstPaint firstPaint(window);
    window.show();
    return QApplication::exec();
}
