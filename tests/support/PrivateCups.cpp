/*
 * Builds a folder tree with a backend script and two configuration files, starts cupsd on a socket
 * in that folder and adds the queues with lpadmin. The socket's path goes into CUPS_SERVER, which
 * is shared by the whole process and inherited by lpadmin, until the destructor puts the former
 * value back. Jobs come back through the jobs folder: the script writes files there, waitForJob
 * polls for them, and jobOptions and jobQueue read the files beside the one it found. A failed
 * daemon start or lpadmin call leaves its reason in failure_.
 */
#include "support/PrivateCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

PrivateCups::PrivateCups()
{
    const QString root = dir_.path();
    // These must exist before the links and files below are made, as write() creates no folders.
    for (const char *sub : {"spool", "cache", "state", "tmp", "log", "jobs", "serverbin/backend"})
        QDir(root).mkpath(QString::fromLatin1(sub));

    // The daemon's programs are the system's, with one backend of ours beside the system's backends.
    const QDir system(QStringLiteral("/usr/lib/cups"));
    for (const QString &entry : system.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // The backend folder is made for real and filled link by link: were it a link itself, our
        // script would be written into the system's folder.
        if (entry != QLatin1String("backend"))
            QFile::link(system.filePath(entry), root + QStringLiteral("/serverbin/") + entry);
    }
    const QDir backends(system.filePath(QStringLiteral("backend")));
    for (const QString &entry : backends.entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::link(backends.filePath(entry), root + QStringLiteral("/serverbin/backend/") + entry);
    const QString backend = root + QStringLiteral("/serverbin/backend/sorvixfile");
    // Without arguments the script announces its device; otherwise $1 is the job number, $4 the
    // copies, $5 the options and $6 the file, with the data on standard input when $6 is absent.
    // The rename to .pdf comes last, so when job-7.pdf appears it is complete and job-7.options
    // and job-7.queue are already there.
    write(QStringLiteral("serverbin/backend/sorvixfile"),
          QByteArray("#!/bin/sh\n"
                     "if [ $# -eq 0 ]; then echo 'direct sorvixfile \"Unknown\" \"Sorvix test file\"'; exit 0; fi\n"
                     "out='") +
              QFile::encodeName(root) +
              "/jobs'\n"
              "if [ -n \"$6\" ]; then cp \"$6\" \"$out/job-$1.part\"; else cat > \"$out/job-$1.part\"; fi\n"
              "printf 'copies=%s %s\\n' \"$4\" \"$5\" > \"$out/job-$1.options\"\n"
              "printf '%s\\n' \"$PRINTER\" > \"$out/job-$1.queue\"\n"
              "mv \"$out/job-$1.part\" \"$out/job-$1.pdf\"\n");
    // A file written through QFile is not executable, and cupsd has to run this one.
    QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QByteArray socket = QFile::encodeName(root + QStringLiteral("/cups.sock"));
    // The socket is the one address listened on, and the open policy lets lpadmin add queues
    // without a password.
    write(QStringLiteral("cupsd.conf"), "Listen " + socket +
                                            "\nLogLevel warn\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                            "  </Limit>\n</Policy>\n");
    const QByteArray r = QFile::encodeName(root);
    write(QStringLiteral("cups-files.conf"), "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r +
                                                 "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nServerBin " +
                                                 r + "/serverbin\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                                                 "/log/error_log\nPageLog " + r + "/log/page_log\n");

    // Null when the variable was not set, which the destructor tells apart from a variable set to
    // an empty text.
    previousServer_ = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket);
    cupsd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -f the daemon stays in the foreground, so cupsd_ is the daemon itself and the
    // destructor can end it.
    cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                 {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    if (!cupsd_.waitForStarted(10000)) {
        failure_ = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
        return;
    }
    QDeadlineTimer deadline(15000);
    // A started process is not yet listening, and lpadmin needs the socket. If it does not appear
    // in 15 s, the lpadmin call below is left to report the failure.
    while (!QFile::exists(root + QStringLiteral("/cups.sock")) && !deadline.hasExpired())
        QThread::msleep(50);
    for (const char *name : {otherQueue, queue}) {
        // The place of -E matters: after -p it enables the queue and lets it accept jobs, before
        // it it would ask for encryption.
        if (!run(QStringLiteral("lpadmin"),
                 {QStringLiteral("-p"), QString::fromLatin1(name), QStringLiteral("-v"), QStringLiteral("sorvixfile:/"),
                  QStringLiteral("-E"), QStringLiteral("-m"), QStringLiteral("raw")}))
            return;
    }
    run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QString::fromLatin1(queue)});
}

PrivateCups::~PrivateCups()
{
    // The daemon has to end here, before dir_ is destroyed and removes the folder it works in. It
    // gets 10 s to end by itself before it is killed.
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(10000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(5000);
        }
    }
    if (previousServer_.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", previousServer_);
}

QString PrivateCups::waitForJob(int limitMs) const
{
    const QDir jobs(dir_.filePath(QStringLiteral("jobs")));
    QDeadlineTimer deadline(limitMs);
    // Looks at least once, even with a limit of 0.
    do {
        const QStringList done = jobs.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (!done.isEmpty())
            return jobs.filePath(done.first());
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return {};
}

QString PrivateCups::jobOptions(const QString &job)
{
    // Dropping the last three letters keeps the dot: job-7.pdf becomes job-7.options.
    QFile options(job.chopped(3) + QStringLiteral("options"));
    if (!options.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(options.readAll()).trimmed();
}

QString PrivateCups::jobQueue(const QString &job)
{
    QFile name(job.chopped(3) + QStringLiteral("queue"));
    if (!name.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(name.readAll()).trimmed();
}

bool PrivateCups::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started; the output is then
    // empty and errorString() holds the reason.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure_ = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                   QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

void PrivateCups::write(const QString &name, const QByteArray &text)
{
    QFile file(dir_.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}
