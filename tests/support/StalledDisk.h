#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// One listing file on a disk that stalls: a file system of the test's own (support/stalled_disk.py) serves it,
// and a read past the file's first bytes waits until the test releases the disk. The mount lives in a mount
// namespace of the test process's own, so that it goes with the process however the test ends.
class StalledDisk
{
public:
    // With every call stalling: a folder that also takes writes, renames and removals, answered at once until
    // stallEverything().
    enum class Stalls
    {
        Reads,
        Everything
    };
    StalledDisk(const QByteArray &contents, const QString &name, Stalls stalls = Stalls::Reads);
    // Releases the disk, unmounts it and ends its file system.
    ~StalledDisk();
    StalledDisk(const StalledDisk &) = delete;
    StalledDisk &operator=(const StalledDisk &) = delete;

    // Empty once the file is served; otherwise why the disk cannot be made here.
    const QString &whyNot() const { return whyNot_; }
    QString path() const;

    // The process (or thread) whose read of the file stalls, once one does within the time; 0 when none does.
    pid_t stalledReader(int limitMs);
    // From now on every read is answered.
    void release();
    // From now on every call on a disk that stalls everything waits, until release(); false when the disk did not
    // start stalling.
    bool stallEverything();
    // Whether, within the time, no descriptor of the file is left open anywhere.
    bool waitUntilClosed(int limitMs);

private:
    void takeLines();

    QTemporaryDir folder_;
    QString name_;
    QProcess fileSystem_;
    QString whyNot_;
    bool mounted_ = false;
    bool stalling_ = false;
    pid_t stalled_ = 0;
    int open_ = 0;
};
