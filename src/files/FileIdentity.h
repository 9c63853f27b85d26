#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// What tells one version of a file from another: which file it is (device and inode), its size, when it was
// last written to the nanosecond, and a digest of its header, which a same-size rewrite within the
// clock's grain still changes (a SQLite file counts its changes there).
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    QByteArray headDigest;

    bool operator==(const FileIdentity &) const = default;

    // The file that path leads to, through any links; no value when there is none or it cannot be read.
    static std::optional<FileIdentity> of(const QString &path);
    // The file an open descriptor holds, wherever its name is now.
    static std::optional<FileIdentity> of(int fd);
};
