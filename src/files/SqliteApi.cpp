/*
 * Binds the engine's calls into a table once per process and turns its result codes into the
 * program's numbered errors. Code that talks to the engine receives the table as a parameter, so
 * calls put in its place take effect here too. check lets successes through and throws what error
 * builds. Since error reads the connection's latest message, it has to run before another call on
 * that connection replaces it.
 */
#include "files/SqliteApi.h"

#include "files/ListingErrors.h"

#include <QLibrary>
#include <QString>

namespace {
// Linked in, the library would bind its calls each time the program starts, before the window is shown.
// It is the system's library, loaded by its name, so it keeps the system's updates.
SqliteApi loadSystemLibrary()
{
    // With version 0 the loader on Linux looks for libsqlite3.so.0, the name present without
    // development packages.
    QLibrary library(QStringLiteral("sqlite3"), 0);
    // Every call is bound as it loads; the library then stays for the program's life.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        throw NumberedError(ErrorNumber::EngineError,
                            QStringLiteral("The database engine could not be loaded: %1").arg(library.errorString()));
    // The pointers outlive the local QLibrary, whose destructor does not unload anything.
    SqliteApi api;
// For step this looks up sqlite3_step and casts it to the type of api.step. The first missing name
// throws, so a returned table has no null entry.
#define SORVIX_SQLITE_RESOLVE(name)                                                                                    \
    api.name = reinterpret_cast<decltype(api.name)>(library.resolve("sqlite3_" #name));                                \
    if (!api.name)                                                                                                     \
        throw NumberedError(                                                                                           \
            ErrorNumber::EngineError,                                                                                  \
            QStringLiteral("The database engine has no call named sqlite3_%1.").arg(QLatin1String(#name)));
    SORVIX_SQLITE_CALLS(SORVIX_SQLITE_RESOLVE)
#undef SORVIX_SQLITE_RESOLVE
    return api;
}
} // namespace

const SqliteApi &SqliteApi::system()
{
    // Threads that arrive together wait for one load, as a local static is initialised under a
    // guard.
    static const SqliteApi api = loadSystemLibrary();
    return api;
}

namespace Sqlite {
int Connection::close()
{
    // Unlike the deleter's close_v2, close reports SQLITE_BUSY while a statement is still open,
    // which makes the failure visible.
    const int rc = db_ ? db_.get_deleter().api->close(db_.get()) : SQLITE_OK;
    // Released only on success, so the deleter does not close it twice; after a failure the handle
    // stays owned and close_v2 gets it later.
    if (rc == SQLITE_OK)
        (void)db_.release();
    return rc;
}

NumberedError error(const SqliteApi &api, sqlite3 *db, int rc, const QString &path)
{
    // Without a connection only the code's general text is available, and the message tests below
    // then rarely match.
    const QString message = QString::fromUtf8(db ? api.errmsg(db) : api.errstr(rc));
    static const QString noSuchTable = QStringLiteral("no such table: ");
    static const QString noSuchColumn = QStringLiteral("no such column: ");
    static const QString badSchema = QStringLiteral("malformed database schema");
    // The low byte is the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10,
    // SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_NOMEM:
        return ListingErrors::outOfMemory();
    case SQLITE_NOTADB:
        return NumberedError(ErrorNumber::NotADatabase, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    // A message ending in ") - too many columns on t" yields "too many columns on t" as the
    // detail.
    case SQLITE_CORRUPT:
        // A table definition past the engine's limits is foreign, not damaged.
        if (message.startsWith(badSchema) && message.contains(QStringLiteral(" - too ")))
            return NumberedError(ErrorNumber::NotADatabase,
                                 QStringLiteral("The database '%1' has a table beyond what a listing can hold (%2).")
                                     .arg(path, message.section(QStringLiteral(" - "), 1)));
        return ListingErrors::databaseDamaged(path);
    case SQLITE_CANTOPEN:
        return ListingErrors::cannotOpen(path);
    case SQLITE_FULL:
        return NumberedError(ErrorNumber::DiskFull, QStringLiteral("Not enough space on disk."));
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return NumberedError(ErrorNumber::ReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
    case SQLITE_IOERR:
        return NumberedError(ErrorNumber::DiskError, QStringLiteral("Disk or network error."));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return NumberedError(ErrorNumber::Locked, QStringLiteral("Could not lock file '%1'.").arg(path));
    case SQLITE_TOOBIG:
        return ListingErrors::textTooLong();
    // This code covers many failures, so the message decides: "no such table: Item" gives the
    // table name "Item".
    case SQLITE_ERROR:
        if (message.startsWith(noSuchTable))
            return ListingErrors::tableNotFound(message.mid(noSuchTable.size()));
        // One level of recursion: the SQLITE_NOTADB case returns at once.
        if (message == QLatin1String("unsupported file format"))
            return error(api, db, SQLITE_NOTADB, path);
        if (message.startsWith(noSuchColumn))
            return ListingErrors::fieldNotFound(message.mid(noSuchColumn.size()));
        break;
    default:
        break;
    }
    // Shows the full code with its extended bits. Both arguments go in through one arg call, so a
    // "%1" within the message is left alone.
    return NumberedError(ErrorNumber::EngineError,
                         QStringLiteral("Database engine error %1: %2").arg(QString::number(rc), message));
}

void check(const SqliteApi &api, sqlite3 *db, int rc, const QString &path)
{
    // SQLITE_ROW and SQLITE_DONE are how step reports success, so its result can be passed here
    // unchanged.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw error(api, db, rc, path);
}
} // namespace Sqlite
