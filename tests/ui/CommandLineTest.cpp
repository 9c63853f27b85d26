// The program's command line, answered as the program is started from a shell with no display at all: a window,
// or anything that needed one, would end it with Qt's message that it could not connect.
#include <QProcess>

#include <gtest/gtest.h>

namespace {
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome run(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SORVIX_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}
} // namespace

TEST(CommandLineTest, HelpVersionAndAMistakeAreAnsweredWithoutAWindow)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
        QStringList inOut;
        QString err;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")},
         0,
         {QStringLiteral("Usage: "), QStringLiteral(" [options] [FILE]\n"), QStringLiteral("--version"),
          QStringLiteral("FILE ")},
         {}},
        {{QStringLiteral("--version")}, 0, {QStringLiteral("Sorvix 1.0\n")}, {}},
        {{QStringLiteral("--no-such-option"), QStringLiteral("listing.MDB")},
         2,
         {},
         QStringLiteral("sorvix: Unknown option 'no-such-option'.\nTry 'sorvix --help' for more information.\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.err, c.err);
        if (c.inOut.isEmpty()) {
            EXPECT_EQ(outcome.out, QString());
        }
        for (const QString &part : c.inOut)
            EXPECT_TRUE(outcome.out.contains(part)) << outcome.out.toStdString();
    }
    // The version is the line alone.
    EXPECT_EQ(run({QStringLiteral("--version")}).out, QStringLiteral("Sorvix 1.0\n"));
}
