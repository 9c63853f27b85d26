// The program as its main starts it, for the test that closes it and starts it again with the settings folder
// of XDG_CONFIG_HOME.
//
//   window_place_child [place X Y WIDTH HEIGHT | maximize | normal]
//
// Once the window is up it prints "shown X Y WIDTH HEIGHT STATE" (STATE "maximized" or "normal"), then
// "screen X Y WIDTH HEIGHT" (the room its screen offers); then it moves and sizes the window, maximizes it or
// makes it normal again, as a person would, prints "placed X Y WIDTH HEIGHT STATE" and closes it with File > Exit.
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include <QAction>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {
void report(const char *what, const QRect &place, const QString &state = {})
{
    std::printf("%s %d %d %d %d%s\n", what, place.x(), place.y(), place.width(), place.height(),
                state.isEmpty() ? "" : qPrintable(QLatin1Char(' ') + state));
    std::fflush(stdout);
}

void report(const char *what, const QWidget &window)
{
    report(what, QRect(window.pos(), window.size()),
           window.isMaximized() ? QStringLiteral("maximized") : QStringLiteral("normal"));
}

void placeAndClose(MainWindow &window, const QStringList &arguments)
{
    if (!QTest::qWaitForWindowExposed(&window))
        std::printf("not exposed\n");
    report("shown", window);
    report("screen", window.screen()->availableGeometry());
    const QString change = arguments.value(0);
    if (change == QStringLiteral("place")) {
        window.move(arguments.value(1).toInt(), arguments.value(2).toInt());
        window.resize(arguments.value(3).toInt(), arguments.value(4).toInt());
    } else if (change == QStringLiteral("maximize")) {
        window.showMaximized();
    } else if (change == QStringLiteral("normal")) {
        window.showNormal();
    }
    // The window system takes the change in its own time.
    QTest::qWait(100);
    report("placed", window);
    window.findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
}
} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return runProgram(1, argv, [&](MainWindow &window, MainState &) {
        QTimer::singleShot(0, &window, [&window, arguments] { placeAndClose(window, arguments); });
    });
}
