#include "files/ListingFiles.h"

#include "files/JetListingReader.h"
#include "files/ListingErrors.h"
#include "files/ListingRules.h"
#include "files/SqliteApi.h"
#include "files/SqliteListingReader.h"
#include "files/SqliteListingWriter.h"

#include <QFile>

#include <new>

#include <fcntl.h>

bool ListingFiles::isJetFile(const QString &path)
{
    return JetListingReader::isJetFile(path);
}

const SqliteApi &ListingFiles::sqlite() const
{
    return sqlite_ ? *sqlite_ : SqliteApi::system();
}

std::optional<ListingRows> ListingFiles::read(const QString &path, std::stop_token stop,
                                              std::optional<FileIdentity> *version)
{
    try {
        // Opened once, without blocking, for its version and its kind and for the SQLite reader to read on; a file
        // that does not open is left to the reader's own open, which says why.
        FileHandle file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (version)
            *version = file.isOpen() ? FileIdentity::of(file.get()) : std::nullopt;
        const bool jet = file.isOpen() && JetListingReader::isJetFile(file.get());
        std::optional<ListingRows> rows = jet ? JetListingReader::read(jetReader_, path, stop)
                                              : SqliteListingReader::read(sqlite(), path, stop, std::move(file));
        if (rows)
            ListingRules::checkTree(*rows);
        return rows;
    } catch (const std::bad_alloc &) {
        throw ListingErrors::outOfMemory();
    }
}

FileHandle ListingFiles::write(const QString &path, const ListingRows &rows)
{
    try {
        return SqliteListingWriter::write(sqlite(), path, rows);
    } catch (const std::bad_alloc &) {
        throw ListingErrors::outOfMemory();
    }
}
