#pragma once

#include <sqlite3.h>

#include <memory>

// The SQLite calls the listing files are read and written with, as a table: the program uses the system's
// library, loaded by name when a listing is first opened or saved; tests put calls of their own in its place
// to meet the engine's failures.
struct SqliteApi
{
#define SORVIX_SQLITE_CALLS(CALL)                                                                                      \
    CALL(bind_int)                                                                                                     \
    CALL(bind_text64)                                                                                                  \
    CALL(close)                                                                                                        \
    CALL(close_v2)                                                                                                     \
    CALL(column_value)                                                                                                 \
    CALL(db_config)                                                                                                    \
    CALL(errmsg)                                                                                                       \
    CALL(errstr)                                                                                                       \
    CALL(exec)                                                                                                         \
    CALL(finalize)                                                                                                     \
    CALL(limit)                                                                                                        \
    CALL(memory_used)                                                                                                  \
    CALL(open_v2)                                                                                                      \
    CALL(prepare_v2)                                                                                                   \
    CALL(progress_handler)                                                                                             \
    CALL(reset)                                                                                                        \
    CALL(step)                                                                                                         \
    CALL(value_bytes)                                                                                                  \
    CALL(value_double)                                                                                                 \
    CALL(value_int64)                                                                                                  \
    CALL(value_text)                                                                                                   \
    CALL(value_type)                                                                                                   \
    CALL(vfs_find)                                                                                                     \
    CALL(vfs_register)                                                                                                 \
    CALL(vfs_unregister)
#define SORVIX_SQLITE_DECLARE(name) decltype(&::sqlite3_##name) name = nullptr;
    SORVIX_SQLITE_CALLS(SORVIX_SQLITE_DECLARE)
#undef SORVIX_SQLITE_DECLARE

    // The system's library, loaded at the first call; one that fails to load is tried again at the next.
    static const SqliteApi &system();
};

namespace Sqlite {
// A connection, closed with its owner.
class Connection
{
public:
    Connection(const SqliteApi &api, sqlite3 *db)
        : db_(db, Close{&api})
    {}
    sqlite3 *get() const { return db_.get(); }
    // Closes the connection now, so that a failure to close is seen; the owner then holds nothing.
    int close();

private:
    struct Close
    {
        const SqliteApi *api;
        void operator()(sqlite3 *db) const { api->close_v2(db); }
    };
    std::unique_ptr<sqlite3, Close> db_;
};

// A prepared statement, finalised with its owner.
class Statement
{
public:
    Statement(const SqliteApi &api, sqlite3_stmt *statement)
        : statement_(statement, Finalize{&api})
    {}
    sqlite3_stmt *get() const { return statement_.get(); }

private:
    struct Finalize
    {
        const SqliteApi *api;
        void operator()(sqlite3_stmt *statement) const { api->finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};
} // namespace Sqlite

class NumberedError;
class QString;

namespace Sqlite {
// What the engine says about a failure on a database at path, in the numbers the listing commands know.
NumberedError error(const SqliteApi &api, sqlite3 *db, int rc, const QString &path);
// Throws the engine's error for any result but success.
void check(const SqliteApi &api, sqlite3 *db, int rc, const QString &path);
} // namespace Sqlite
