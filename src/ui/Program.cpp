#include "ui/Program.h"

#include "app/CommandLine.h"
#include "app/Recovery.h"
#include "app/Startup.h"
#include "desktop/qt/QtDesktop.h"
#include "document/MainState.h"
#include "ui/MainWindow.h"
#include "ui/ProgramStyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <malloc.h>
#include <sys/prctl.h>

namespace {
constexpr int mappedApartFrom = 128 * 1024;
constexpr int keptAtTop = 4 * 1024 * 1024;
} // namespace

void returnFreedMemory()
{
    // Fixed thresholds, which the allocator would otherwise raise after each large block it gives back: large
    // blocks are mapped apart and unmapped when freed. The top of a heap is kept up to a few pages' worth of
    // work (a printed page, a read batch), so that the next one does not fault its pages in afresh.
    ::mallopt(M_MMAP_THRESHOLD, mappedApartFrom);
    ::mallopt(M_TRIM_THRESHOLD, keptAtTop);
}

LargeBlocksFromHeap::LargeBlocksFromHeap()
{
    // As high as the allocator lets either go.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

LargeBlocksFromHeap::~LargeBlocksFromHeap()
{
    returnFreedMemory();
    ::malloc_trim(0);
}

int runProgram(int argc, char **argv, const std::function<void(MainWindow &, MainState &)> &beforeShow)
{
    returnFreedMemory();
    // No other process of the person's may attach to the window and read or change what it holds.
    ::prctl(PR_SET_DUMPABLE, 0);
    QCoreApplication::setApplicationName(QStringLiteral("Sorvix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORVIX_VERSION));
    // Help, the version and a mistake on the command line are answered without a window, and so without a display.
    const CommandLine commandLine = CommandLine::read(argc, argv);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    QApplication app(argc, argv);
    QApplication::setStyle(new ProgramStyle);
    // Docks, task bars and the Wayland compositor match the window to the program's desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.sorvix.Sorvix"));
    // The help window may still be open when the main window closes; the program ends all the same.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialogs and standard buttons speak the desktop's language; the program's texts are its
    // own and stay as they are. Every dialog the program shows is Qt Base's, so only its catalogue loads.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QtDesktop desktop;
    MainState state(desktop);
    MainWindow window(state);
    desktop.setWindow(&window);
    Recovery recovery(state);
    recovery.setNotice([&](const QString &problem) { window.showRecoveryProblem(problem); });
    QObject::connect(&window, &MainWindow::changed, &window, [&] { recovery.stateChanged(); });
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (beforeShow)
        beforeShow(window, state);
    window.show();
    // Once the window is up, so that a message about the file has its window to stand over. Work left by a
    // program that did not close comes first; a listing named on the command line then asks before replacing it.
    QTimer::singleShot(0, &window, [&] {
        window.run([&](MainState &) { recovery.offerLeftovers(); });
        if (!commandLine.listing.isEmpty()) {
            const QStringList arguments{QCoreApplication::applicationFilePath(), commandLine.listing};
            window.run([&](MainState &s) { openStartupListing(s, arguments); });
        }
    });
    const int result = QApplication::exec();
    recovery.finish();
    return result;
}
