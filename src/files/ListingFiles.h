#pragma once

#include "files/FileHandle.h"
#include "files/FileIdentity.h"
#include "files/ListingRows.h"

#include <QString>

#include <optional>
#include <stop_token>

struct SqliteApi;

// Listing files as what they are: a file is read into the listing's rows, by the reader its header calls
// for (SQLite, or a Jet database of the Windows program through the reader program), and rows are written
// into a new SQLite file. Every failure is a NumberedError; memory that runs out is the out-of-memory error.
class ListingFiles
{
public:
    // With the system's SQLite library, loaded when a listing is first read or written.
    ListingFiles() = default;
    // With SQLite calls of the caller's own.
    explicit ListingFiles(const SqliteApi &sqlite)
        : sqlite_(&sqlite)
    {}

    // Whether the file is one of the Windows program's, which only the Jet reader reads.
    static bool isJetFile(const QString &path);

    // No value when the file has the tables but is no listing (see SqliteListingReader and JetListingReader).
    // A read whose stop is requested ends soon after, with an error nobody needs to show. Given version, it gets
    // the version of the file that is read, taken before the reading: a file rewritten meanwhile is then another.
    std::optional<ListingRows> read(const QString &path, std::stop_token stop = {},
                                    std::optional<FileIdentity> *version = nullptr);
    // Fails when a file of that name exists. The new file stays locked while the handle given back is held, so
    // that no other program's clean-up takes it for one left behind.
    FileHandle write(const QString &path, const ListingRows &rows);

    // The program that reads Jet databases, installed beside the main program.
    const QString &jetReader() const { return jetReader_; }
    void setJetReader(const QString &program) { jetReader_ = program; }

private:
    const SqliteApi &sqlite() const;

    const SqliteApi *sqlite_ = nullptr;
    QString jetReader_;
};
