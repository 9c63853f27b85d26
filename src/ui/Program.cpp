#include "ui/Program.h"

#include "app/MainState.h"
#include "app/Recovery.h"
#include "app/Shell.h"
#include "platform/qt/ProgramStyle.h"
#include "platform/qt/QtDesktop.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTimer>

int runProgram(int argc, char **argv, const std::function<void(MainWindow &, MainState &)> &beforeShow)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new ProgramStyle);
    QApplication::setApplicationName(QStringLiteral("Sorvix"));
    // The help window may still be open when the main window closes; the program ends all the same.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    Recovery recovery(state);
    QObject::connect(&window, &MainWindow::changed, &window, [&] { recovery.stateChanged(); });
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (beforeShow)
        beforeShow(window, state);
    window.show();
    // Once the window is up, so that a message about the file has its window to stand over. Work left by a
    // program that did not close comes first; a listing named on the command line then asks before replacing it.
    QTimer::singleShot(0, &window, [&] {
        recovery.offerLeftovers();
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) {
            openStartupListing(state, arguments);
            recovery.stateChanged();
        }
    });
    const int result = QApplication::exec();
    recovery.finish();
    return result;
}
