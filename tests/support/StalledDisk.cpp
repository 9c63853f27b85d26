/*
 * Runs a helper process that serves one file through FUSE, and steers it over pipes: commands go
 * to its standard input, and its reports come back as lines on standard output. takeLines() turns
 * those lines into the members that the waiting methods watch. The waits use QTest::qWaitFor,
 * which keeps events running; without that the reports would not arrive. whyNot() has to be empty
 * before the other calls mean anything.
 */
#include "support/StalledDisk.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// Mounts made after this are the test process's own and vanish with it, even when it is killed at its time limit.
QString mountNamespaceOfOurOwn()
{
    // Static, so the process leaves its old namespace once, and later disks share the result, a
    // failure included.
    static const QString failure = [] {
        // Marking the whole tree private keeps later mounts from spreading back to the namespace
        // it was copied from.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("the test cannot have mounts of its own (it needs CAP_SYS_ADMIN): %1")
                .arg(QString::fromLocal8Bit(::strerror(errno)));
        return QString();
    }();
    return failure;
}
} // namespace

StalledDisk::StalledDisk(const QByteArray &contents, const QString &name, Stalls stalls)
    : name_(name)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot_ = QStringLiteral("there is no /dev/fuse to use here");
        return;
    }
    whyNot_ = mountNamespaceOfOurOwn();
    if (!whyNot_.isEmpty())
        return;
    const QString source = folder_.filePath(QStringLiteral("source"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        whyNot_ = QStringLiteral("the listing cannot be written to %1").arg(source);
        return;
    }
    // Closing flushes QFile's buffer, so the helper finds the whole contents.
    file.close();
    QDir(folder_.path()).mkdir(QStringLiteral("disk"));
    fileSystem_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&fileSystem_, &QProcess::readyReadStandardOutput, [this] { takeLines(); });
    // Debian's own Python, which has fusepy; not whichever python3 comes first on the path.
    QStringList arguments = {QStringLiteral(SORVIX_STALLED_DISK), source, folder_.filePath(QStringLiteral("disk")),
                             name};
    if (stalls == Stalls::Everything)
        arguments << QStringLiteral("writable");
    fileSystem_.start(QStringLiteral("/usr/bin/python3"), arguments);
    // Also ends early when the helper exits or cannot start, instead of using up the ten seconds.
    if (!QTest::qWaitFor([&] { return mounted_ || fileSystem_.state() == QProcess::NotRunning; }, 10000) || !mounted_)
        whyNot_ = QStringLiteral("the disk's file system (/usr/bin/python3 with python3-fusepy) did not mount: %1")
                      .arg(fileSystem_.errorString());
}

StalledDisk::~StalledDisk()
{
    if (fileSystem_.state() == QProcess::NotRunning)
        return;
    // Waiting reads are answered first, then the mount is detached even if still in use, and the
    // closed pipe gives the helper its end of input. It is killed only after five more seconds.
    release();
    ::umount2(QFile::encodeName(folder_.filePath(QStringLiteral("disk"))).constData(), MNT_DETACH);
    fileSystem_.closeWriteChannel();
    if (!fileSystem_.waitForFinished(5000)) {
        fileSystem_.kill();
        fileSystem_.waitForFinished();
    }
}

QString StalledDisk::path() const
{
    return folder_.filePath(QStringLiteral("disk/") + name_);
}

void StalledDisk::takeLines()
{
    // One signal may bring several lines; an unfinished one stays buffered until its end arrives.
    // "stalled 4321" sets stalled_ to 4321.
    while (fileSystem_.canReadLine()) {
        const QByteArray line = fileSystem_.readLine().trimmed();
        if (line == "mounted")
            mounted_ = true;
        else if (line.startsWith("stalled "))
            stalled_ = line.mid(8).toInt();
        else if (line == "stalling")
            stalling_ = true;
        else if (line.startsWith("open "))
            open_ = line.mid(5).toInt();
    }
}

pid_t StalledDisk::stalledReader(int limitMs)
{
    return QTest::qWaitFor([&] { return stalled_ != 0; }, limitMs) ? stalled_ : 0;
}

void StalledDisk::release()
{
    fileSystem_.write("release\n");
    fileSystem_.waitForBytesWritten();
}

bool StalledDisk::stallEverything()
{
    // Cleared before the command is sent, so that an earlier report cannot end the wait.
    stalled_ = 0;
    stalling_ = false;
    fileSystem_.write("stall\n");
    fileSystem_.waitForBytesWritten();
    return QTest::qWaitFor([&] { return stalling_; }, 5000);
}

bool StalledDisk::waitUntilClosed(int limitMs)
{
    // The count starts at 0, so this is true at once while no open has been reported.
    return QTest::qWaitFor([&] { return open_ == 0; }, limitMs);
}
