#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>

#include <sqlite3.h>

struct SqliteApi;

// Reads up to size bytes at offset, fewer at the end of the file; -1 with errno set when the read fails.
qint64 readAt(int fd, char *into, qint64 size, qint64 offset);

// The listing file as the engine reads it: the descriptor opened once, read where the engine asks and no more,
// so that a read costs what the tree needs, not what the file measures.
struct ListingSource
{
    int fd;
    // As measured when opened: the engine takes this for the file's size.
    qint64 size;
    // Waiting on the disk is not the engine's work: it moves the engine's deadline on.
    std::chrono::steady_clock::time_point *deadline;
    bool shrank = false;
    int readError = 0;
};

// The engine's file system for one read: the system's own for time and randomness, and the listing's descriptor
// as the only file there is. Registered under a name of its own, so that reads on other threads never meet it.
class SourceSystem
{
public:
    SourceSystem(const SqliteApi &api, ListingSource &source);
    SourceSystem(const SourceSystem &) = delete;
    SourceSystem &operator=(const SourceSystem &) = delete;
    ~SourceSystem();
    int install();
    const char *name() const { return name_.constData(); }

private:
    struct Vfs
    {
        sqlite3_vfs vfs;
        ListingSource *source;
    };
    static int open(sqlite3_vfs *vfs, sqlite3_filename, sqlite3_file *file, int flags, int *outFlags);

    const SqliteApi &api_;
    QByteArray name_;
    Vfs vfs_;
    bool installed_ = false;
};
