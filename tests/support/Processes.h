#pragma once

#include <QDirIterator>
#include <QFile>

#include <csignal>

#include <sys/types.h>

#include <vector>

// The processes whose parent is the given one, read from /proc.
inline std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        QFile stat(processes.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces, so read from its closing bracket.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent)
            children.push_back(line.left(line.indexOf(' ')).toInt());
    }
    return children;
}

// The processes started by the given one, and those they started, and so on.
inline std::vector<pid_t> descendantsOf(pid_t ancestor)
{
    std::vector<pid_t> found = childrenOf(ancestor);
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const pid_t child : childrenOf(found[i]))
            found.push_back(child);
    }
    return found;
}

// Whether the process still runs: gone, or a zombie left to be reaped, it does not.
inline bool isRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return !state.isEmpty() && state != "Z" && state != "X";
}

// Whether the process is gone or dies as soon as it leaves the kernel: SIGKILL is pending for it.
inline bool isKilled(pid_t pid)
{
    if (!isRunning(pid))
        return true;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    // The signals pending for the process, in hexadecimal; SIGKILL is signal 9.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:") || line.startsWith("SigPnd:")) {
            if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGKILL - 1)))
                return true;
        }
    }
    return false;
}
