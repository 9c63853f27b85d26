#include "app/MainState.h"
#include "platform/qt/QtDesktop.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvix"));
    // The help window may still be open when the main window closes; the program ends all the same.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
