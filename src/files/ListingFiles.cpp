#include "files/ListingFiles.h"

#include "files/JetListingReader.h"
#include "files/ListingErrors.h"
#include "files/ListingRules.h"
#include "files/SqliteApi.h"
#include "files/SqliteListingReader.h"
#include "files/SqliteListingWriter.h"

#include <new>

bool ListingFiles::isJetFile(const QString &path)
{
    return JetListingReader::isJetFile(path);
}

const SqliteApi &ListingFiles::sqlite() const
{
    return sqlite_ ? *sqlite_ : SqliteApi::system();
}

std::optional<ListingRows> ListingFiles::read(const QString &path, std::stop_token stop)
{
    try {
        std::optional<ListingRows> rows = isJetFile(path) ? JetListingReader::read(jetReader_, path, stop)
                                                          : SqliteListingReader::read(sqlite(), path, stop);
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
