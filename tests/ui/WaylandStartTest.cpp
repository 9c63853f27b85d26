// The program on a Wayland desktop: started on a headless compositor of the test's own, with no X display to
// fall back on, its window comes up as a Wayland window of its own, named for the desktop entry.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
constexpr int limitMs = 30000;
const QString socketName = QStringLiteral("sorvix-test");

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}
} // namespace

TEST(WaylandStartTest, TheWindowComesUpNativelyWithTheDesktopEntrysName)
{
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty())
        GTEST_SKIP() << "weston is not installed: there is no compositor to start the program on";

    QTemporaryDir folder;
    // The compositor's socket goes in a runtime folder that only its owner may enter, as the desktop's is.
    const QString runtime = folder.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess compositor;
    compositor.setProcessEnvironment(environment);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(weston, {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socketName,
                              QStringLiteral("--idle-time=0"), QStringLiteral("--no-config")});
    QElapsedTimer waited;
    waited.start();
    const QString socket = QDir(runtime).filePath(socketName);
    while (!QFile::exists(socket) && compositor.state() != QProcess::NotRunning && waited.elapsed() < 10000)
        QThread::msleep(20);
    if (!QFile::exists(socket)) {
        stop(compositor);
        GTEST_SKIP() << "weston could not start a headless compositor: "
                     << QString::fromLocal8Bit(compositor.readAll()).right(2000).toStdString();
    }

    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // The client's side of the protocol, each request and event a line on standard error.
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.filePath(QStringLiteral("state")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(SORVIX_PROGRAM), QStringList());

    // The window is a toplevel of the compositor's shell, named for org.sorvix.Sorvix.desktop, and the
    // compositor has configured it for showing.
    static const QRegularExpression named(QStringLiteral(R"(xdg_toplevel@\d+\.set_app_id\("org\.sorvix\.Sorvix"\))"));
    static const QRegularExpression configured(QStringLiteral(R"(-> xdg_surface@\d+\.ack_configure\()"));
    QString protocol;
    waited.restart();
    while (!(protocol.contains(named) && protocol.contains(configured)) && program.state() != QProcess::NotRunning &&
           waited.elapsed() < limitMs) {
        program.waitForReadyRead(1000);
        protocol += QString::fromLocal8Bit(program.readAllStandardError());
    }
    const bool cameUp = protocol.contains(named) && protocol.contains(configured);
    const bool stillRunning = program.state() == QProcess::Running;
    stop(program);
    stop(compositor);
    EXPECT_TRUE(cameUp) << protocol.right(4000).toStdString();
    EXPECT_TRUE(stillRunning);
}
