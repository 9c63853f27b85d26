#pragma once

#include "files/FileHandle.h"

#include <QString>

#include <memory>
#include <optional>

#include <sys/types.h>

// Says to other Sorvix programs of the same person that this one has a listing open: a file in
// $XDG_RUNTIME_DIR/sorvix/ named after the listing's path, holding the process's number and locked for as long as
// the listing is open. The lock goes with its process, however it ends, so a lock left by a killed program is
// taken over.
class ListingLock
{
public:
    ~ListingLock();
    ListingLock(const ListingLock &) = delete;
    ListingLock &operator=(const ListingLock &) = delete;

    struct Taken
    {
        // Held while the listing is open; none when another program holds it, or where no lock can be kept.
        std::unique_ptr<ListingLock> lock;
        // The other Sorvix that has the listing open.
        std::optional<pid_t> heldBy;
    };
    static Taken take(const QString &listing);

    // Whether this is the lock of the listing at that path.
    bool holds(const QString &listing) const { return listing_ == keyOf(listing); }
    // The listing's path as its lock knows it: absolute, without . and .. parts.
    static QString keyOf(const QString &listing);

private:
    ListingLock(const QString &listing, const QString &file, FileHandle handle);

    QString listing_;
    QString file_;
    FileHandle handle_;
};
