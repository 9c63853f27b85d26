/*
 * Creates, reads and writes SQLite database files, and throws each failure as a NumberedError. A
 * file to be read is checked, copied whole into memory and given to a guarded in-memory
 * connection; openSnapshot then steps a query to its end and keeps the cells in one flat vector,
 * which is sorted and read without the engine. A new file is created, locked and written in place:
 * appendTableDef makes a table, openTable prepares one INSERT for it, and addNew, setValue and
 * update run that INSERT row by row. A TableRecordset borrows the connection, so it has to be
 * closed before its Database. The operations report to DbEngine::call, which counts them and can
 * make a chosen one fail.
 */
#include "platform/DbEngine.h"

#include "platform/NumberedError.h"
#include "platform/TextLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {
// The engine's library is loaded when a listing is first opened or saved, not with the program: linked
// in, it binds its own calls each time the program starts, before the window is shown. It is the
// system's library, loaded by its name, so it keeps the system's updates.
#define SORVIX_SQLITE_CALLS(CALL)                                                                                      \
    CALL(bind_int)                                                                                                     \
    CALL(bind_text64)                                                                                                  \
    CALL(clear_bindings)                                                                                               \
    CALL(close)                                                                                                        \
    CALL(close_v2)                                                                                                     \
    CALL(column_blob)                                                                                                  \
    CALL(column_bytes)                                                                                                 \
    CALL(column_count)                                                                                                 \
    CALL(column_double)                                                                                                \
    CALL(column_int)                                                                                                   \
    CALL(column_int64)                                                                                                 \
    CALL(column_name)                                                                                                  \
    CALL(column_text)                                                                                                  \
    CALL(column_type)                                                                                                  \
    CALL(db_config)                                                                                                    \
    CALL(deserialize)                                                                                                  \
    CALL(errmsg)                                                                                                       \
    CALL(errstr)                                                                                                       \
    CALL(exec)                                                                                                         \
    CALL(finalize)                                                                                                     \
    CALL(free)                                                                                                         \
    CALL(limit)                                                                                                        \
    CALL(malloc64)                                                                                                     \
    CALL(open_v2)                                                                                                      \
    CALL(prepare_v2)                                                                                                   \
    CALL(progress_handler)                                                                                             \
    CALL(reset)                                                                                                        \
    CALL(step)

// One function pointer for each call in the list, named without its sqlite3_ prefix. A call used
// anywhere below has to be in the list first.
struct SqliteCalls
{
// The type comes from the declaration in sqlite3.h, so arguments are checked as in a direct call.
// Inside decltype the function is only named, not used, so the program needs no link to the
// library.
#define SORVIX_SQLITE_DECLARE(name) decltype(&::sqlite3_##name) name = nullptr;
    SORVIX_SQLITE_CALLS(SORVIX_SQLITE_DECLARE)
#undef SORVIX_SQLITE_DECLARE
};

// Gives back a table only when each pointer in it was found; the first missing one throws, so
// callers need no null checks.
SqliteCalls loadSqlite()
{
    // The 0 is the library's major version: on Linux this finds libsqlite3.so.0, without the
    // unversioned link that only development packages install.
    QLibrary library(QStringLiteral("sqlite3"), 0);
    // Every call is bound as it loads; the library then stays for the program's life.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        throw NumberedError(ErrorNumber::EngineError,
                            QStringLiteral("The database engine could not be loaded: %1").arg(library.errorString()));
    // The pointers outlive the QLibrary object, because its destructor does not unload the
    // library.
    SqliteCalls calls;
// The list entry gives both the member and the symbol: close_v2 fills calls.close_v2 from
// "sqlite3_close_v2".
#define SORVIX_SQLITE_RESOLVE(name)                                                                                    \
    calls.name = reinterpret_cast<decltype(calls.name)>(library.resolve("sqlite3_" #name));                            \
    if (!calls.name)                                                                                                   \
        throw NumberedError(                                                                                           \
            ErrorNumber::EngineError,                                                                                  \
            QStringLiteral("The database engine has no call named sqlite3_%1.").arg(QLatin1String(#name)));
    SORVIX_SQLITE_CALLS(SORVIX_SQLITE_RESOLVE)
#undef SORVIX_SQLITE_RESOLVE
    return calls;
}
#undef SORVIX_SQLITE_CALLS

// A library that failed to load is tried again at the next use.
const SqliteCalls &sqlite()
{
    // Initialised once, even when two threads arrive together. When loadSqlite throws, the static
    // stays uninitialised, and that is what allows the next attempt.
    static const SqliteCalls calls = loadSqlite();
    return calls;
}
} // namespace

namespace Sqlite {
// Uses close_v2, which puts off the real closing until the last statement is finalized, so a
// connection and its statements may be destroyed in either order. Database::close uses the strict
// call instead, to learn of a failure.
void CloseConnection::operator()(sqlite3 *db) const
{
    sqlite().close_v2(db);
}

// The result is dropped because finalize only repeats the error of the statement's last step,
// which check has already turned into an exception.
void FinalizeStatement::operator()(sqlite3_stmt *statement) const
{
    sqlite().finalize(statement);
}
} // namespace Sqlite

NumberedError tableNotFound(const QString &name)
{
    return NumberedError(ErrorNumber::TableNotFound,
                         QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(name));
}

NumberedError databaseDamaged(const QString &path)
{
    return NumberedError(ErrorNumber::Corrupt,
                         QStringLiteral("The database '%1' is damaged and cannot be read.").arg(path));
}

NumberedError tooManyRows(std::size_t maxRows)
{
    return NumberedError(ErrorNumber::Overflow, QStringLiteral("The query gives more than %1 rows.").arg(maxRows));
}

NumberedError fieldNotFound(const QString &field)
{
    return NumberedError(ErrorNumber::FieldNotFound,
                         QStringLiteral("Item '%1' not found in this collection.").arg(field));
}

NumberedError outOfMemory()
{
    return NumberedError(ErrorNumber::OutOfMemory, QStringLiteral("Out of memory."));
}

NumberedError textTooLong()
{
    return NumberedError(ErrorNumber::FieldTooSmall,
                         QStringLiteral("A text is longer than the %1 characters a field holds.").arg(MaxTextLength));
}

namespace {
// Makes a name usable in SQL whatever characters it holds. Inner quotes are doubled so that they
// do not end the name early: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// These names are also how openTable recognises the field types when it reads a definition back,
// so the two have to change together.
const char *columnType(FieldType type)
{
    switch (type) {
    case FieldType::Boolean:
        return "BOOLEAN";
    case FieldType::Integer:
        return "SMALLINT";
    case FieldType::Text:
        break;
    }
    // Text leaves the switch to end here, so the function returns a value on every path, while the
    // switch without a default lets the compiler point out a new field type.
    return "TEXT";
}

// What the engine says about a failure, in the numbers the listing commands know.
NumberedError engineError(sqlite3 *db, int rc, const QString &path)
{
    // The connection's message describes its latest call, so it is taken before anything else is
    // called on it. Without a connection only the general text for the code is available.
    const QString message = db ? QString::fromUtf8(sqlite().errmsg(db)) : QString::fromUtf8(sqlite().errstr(rc));
    static const QString noSuchTable = QStringLiteral("no such table: ");
    static const QString noSuchColumn = QStringLiteral("no such column: ");
    static const QString badSchema = QStringLiteral("malformed database schema");
    // The low byte of an extended result code is its primary code: 266, a failed read, gives 266 &
    // 0xff = 10, which is SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_NOMEM:
        return outOfMemory();
    // Raised when pastDeadline returns non-zero during a step; spend throws the same code when it
    // finds the deadline passed between steps.
    case SQLITE_INTERRUPT:
        return NumberedError(
            ErrorNumber::ResourceExceeded,
            QStringLiteral("Reading '%1' takes longer than %2 seconds; it is not a file this program "
                           "can read.")
                .arg(path, QString::number(std::chrono::duration<double>(DbEngine::ReadTime).count())));
    case SQLITE_NOTADB:
        return NumberedError(ErrorNumber::NotADatabase, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    case SQLITE_CORRUPT:
        // A table definition past the engine's limits is foreign, not damaged.
        if (message.startsWith(badSchema) && message.contains(QStringLiteral(" - too ")))
            return NumberedError(ErrorNumber::NotADatabase,
                                 QStringLiteral("The database '%1' has a table beyond what a listing can hold (%2).")
                                     .arg(path, message.section(QStringLiteral(" - "), 1)));
        return databaseDamaged(path);
    case SQLITE_CANTOPEN:
        return NumberedError(ErrorNumber::CannotOpen, QStringLiteral("The database engine cannot open the file '%1'. "
                                                                     "You may need permission to read or write it.")
                                                          .arg(path));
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
        return textTooLong();
    // This code covers many causes, so the message text tells them apart: "no such table: Items"
    // becomes tableNotFound with the name "Items".
    case SQLITE_ERROR:
        if (message.startsWith(noSuchTable))
            return tableNotFound(message.mid(noSuchTable.size()));
        // The call comes back with a code that has its own case above, so it goes only one level
        // deep.
        if (message == QLatin1String("unsupported file format"))
            return engineError(db, SQLITE_NOTADB, path);
        if (message.startsWith(noSuchColumn))
            return NumberedError(
                ErrorNumber::FieldNotFound,
                QStringLiteral("Item '%1' not found in this collection.").arg(message.mid(noSuchColumn.size())));
        break;
    default:
        break;
    }
    // The full code goes into the message, not the masked one, so the extended detail is kept.
    return NumberedError(ErrorNumber::EngineError,
                         QStringLiteral("Database engine error %1: %2").arg(QString::number(rc), message));
}

// Accepts the three results that are not failures: SQLITE_OK from ordinary calls, SQLITE_ROW and
// SQLITE_DONE from step. A step's result can therefore be passed straight in, and the caller still
// has to tell a row from the end.
void check(sqlite3 *db, int rc, const QString &path)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw engineError(db, rc, path);
}

// Copies the value out of the statement, since the engine's text and blob pointers last only until
// the next step or the statement's end.
Cell columnValue(sqlite3_stmt *statement, int column)
{
    // The kind is that of the stored value, not of the declared column: SQLite lets one column
    // hold a number in one row and text in the next.
    switch (sqlite().column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qint64{sqlite().column_int64(statement, column)};
    case SQLITE_FLOAT:
        return sqlite().column_double(statement, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite().column_text(statement, column)),
                                 sqlite().column_bytes(statement, column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite().column_blob(statement, column));
        return QByteArray(data, sqlite().column_bytes(statement, column));
    }
    // A NULL becomes the empty alternative of Cell, which variantOf turns into an invalid QVariant
    // and orderClass puts first.
    default:
        return {};
    }
}

NumberedError overflow()
{
    return NumberedError(ErrorNumber::Overflow, QStringLiteral("Overflow: a number does not fit its field."));
}

// Field names compare without regard to case, as in SQL; the exact spelling, the usual case, is tried first.
template<typename Fields, typename NameOf>
std::size_t indexOfField(const Fields &fields, NameOf nameOf, const QString &field)
{
    // The exact pass has to finish before the loose one starts. With fields "a" and "A", a search
    // for "A" gives 1; a single pass without regard to case would stop at 0.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (nameOf(fields[i]) == field)
            return i;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (nameOf(fields[i]).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Throwing here means that an index given back is always in range, so callers use it
    // unchecked.
    throw fieldNotFound(field);
}

// A connection is only ever used by the thread that opened it, so it needs no lock of its own
// around every call; a listing's rows are many calls.
constexpr int singleThread = SQLITE_OPEN_NOMUTEX;

NumberedError typeMismatch(const QString &field)
{
    return NumberedError(ErrorNumber::TypeMismatch, QStringLiteral("Data type mismatch in field '%1'.").arg(field));
}

// A file-system failure on a database file, said the way the person can act on it.
NumberedError fileSystemError(const QString &path, int error)
{
    // The error number comes in as an argument because calls made on the way to the message may
    // change errno.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        // A missing file and a missing folder can both give ENOENT, so the folder is looked up to
        // say which of them is missing.
        if (!QFileInfo(path).absoluteDir().exists())
            return NumberedError(ErrorNumber::PathNotFound,
                                 QStringLiteral("'%1' isn't a valid path: the folder does not exist.").arg(path));
        return NumberedError(ErrorNumber::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    case EACCES:
    case EPERM:
        // Goes through engineError so that a refusal by the file system and one by the engine read
        // the same.
        return engineError(nullptr, SQLITE_CANTOPEN, path);
    case EROFS:
        return NumberedError(ErrorNumber::ReadOnly,
                             QStringLiteral("Cannot write '%1': the disk or folder is read-only.").arg(path));
    case ENOSPC:
    case EDQUOT: {
        // A disk can have free bytes and still be out of file entries. That shows as f_favail of
        // 0, but a file system with no fixed number of entries may report 0 for both fields, so
        // f_files has to be above 0 for it to count.
        struct statvfs disk = {};
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (::statvfs(folder.constData(), &disk) == 0 && disk.f_favail == 0 && disk.f_files > 0)
            return NumberedError(ErrorNumber::DiskFull,
                                 QStringLiteral("Not enough space on disk: it has no room for another file."));
        return NumberedError(ErrorNumber::DiskFull, QStringLiteral("Not enough space on disk."));
    }
    case ENOMEM:
        return outOfMemory();
    default:
        return NumberedError(ErrorNumber::CannotOpen,
                             QStringLiteral("The database engine cannot open the file '%1' (%2).")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
}

// What a path that is not a regular file is, for the message that says so.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

NumberedError notAFile(const QString &path, mode_t mode)
{
    return NumberedError(
        ErrorNumber::CannotOpen,
        QStringLiteral("The database engine cannot open '%1': it is %2, not a file.").arg(path, kindOf(mode)));
}

// Opens a file for reading without ever blocking on it: a named pipe or a device gives its error at once.
FileHandle openRegularFile(const QString &path, struct stat &status)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once, O_NOCTTY keeps a
    // terminal from becoming the program's own, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    FileHandle file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        throw fileSystemError(path, errno);
    // The kind and size are asked of the open descriptor, not of the path, so they belong to the
    // very file that is read afterwards. The caller gets the size through status.
    if (::fstat(file.get(), &status) != 0)
        throw fileSystemError(path, errno);
    if (!S_ISREG(status.st_mode))
        throw notAFile(path, status.st_mode);
    return file;
}

// Reads up to size bytes; fewer when the file has shrunk since it was measured.
qint64 readFully(int fd, char *into, qint64 size, const QString &path)
{
    // One read may give less than was asked for, so the loop goes on until size bytes are in or
    // the file ends. The buffer has to hold size bytes.
    qint64 done = 0;
    while (done < size) {
        // Each request is at most 1 << 20 = 1048576 bytes, so a file of 2.5 MB takes at least
        // three reads.
        const ssize_t got = ::read(fd, into + done, static_cast<size_t>(std::min<qint64>(size - done, 1 << 20)));
        // A signal that interrupts the read is no failure: nothing was read, and the same request
        // is made again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw NumberedError(ErrorNumber::DiskError, QStringLiteral("Disk or network error reading '%1' (%2).")
                                                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        // The end of the file came early. The caller learns of it from a count below size and must
        // not use the rest of the buffer.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// A change another program left beside the database (a hot rollback journal or a write-ahead log with
// frames) means the file alone is not the database: it is refused rather than read half-done.
void refuseUnfinishedChanges(const QString &path)
{
    // Tells whether a non-empty regular file with this suffix lies next to the database and, when
    // start is given, begins with those bytes.
    const auto leftBeside = [&](const QString &suffix, const QByteArray &start) {
        struct stat status = {};
        FileHandle file(::open(QFile::encodeName(path + suffix).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
            return false;
        // No start was asked for, so a file that is not empty is enough.
        if (start.isEmpty())
            return true;
        QByteArray head(start.size(), '\0');
        // A file shorter than start gives fewer bytes than head holds and so does not match.
        return readFully(file.get(), head.data(), head.size(), path) == head.size() && head == start;
    };
    static const QByteArray journalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    // The journal's start is compared because its presence alone proves nothing: in SQLite's
    // persistent journal mode the file stays after a finished change, with its header overwritten
    // by zeros.
    if (leftBeside(QStringLiteral("-journal"), journalMagic))
        throw NumberedError(ErrorNumber::Locked,
                            QStringLiteral("The database '%1' was left half-written: its '-journal' file holds a "
                                           "change that the program writing it did not finish.")
                                .arg(path));
    if (leftBeside(QStringLiteral("-wal"), {}))
        throw NumberedError(ErrorNumber::Locked,
                            QStringLiteral("The database '%1' is open in another program or was not "
                                           "closed properly: its '-wal' file holds changes.")
                                .arg(path));
}

// Limits on what one statement, value or table definition of a foreign file may make the engine do.
struct Limit
{
    int id;
    int value;
};
// A limit above the engine's built-in maximum is silently lowered to it, and guard then throws, so
// no value here may exceed what a usual build allows. The factor 3 in the length limit is the most
// UTF-8 bytes one QString unit needs: a character past U+FFFF takes four bytes but two units.
constexpr Limit readLimits[] = {
    // The longest text in UTF-8, with room for the rest of its row.
    {SQLITE_LIMIT_LENGTH, 3 * MaxTextLength + 1024},
    {SQLITE_LIMIT_SQL_LENGTH, 100000},
    // A listing's tables have three and two; the room is for a column another tool adds.
    {SQLITE_LIMIT_COLUMN, 16},
    {SQLITE_LIMIT_EXPR_DEPTH, 100},
    {SQLITE_LIMIT_COMPOUND_SELECT, 4},
    {SQLITE_LIMIT_VDBE_OP, 100000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},
    {SQLITE_LIMIT_ATTACHED, 0},
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 16},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

// One on-or-off option for db_config, with the value it must have and the name shown when the
// engine does not take it.
struct Setting
{
    int op;
    int value;
    const char *name;
};
// A listing may come from anyone: no schema tricks, no extensions, no triggers or views.
constexpr Setting safetySettings[] = {
    {SQLITE_DBCONFIG_DEFENSIVE, 1, "defensive"},
    {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "trusted schema"},
    {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, "load extension"},
    {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, "triggers"},
    {SQLITE_DBCONFIG_ENABLE_VIEW, 0, "views"},
};

// Sets every limit and safety setting and reads each back: one the engine does not take is a failure,
// never a protection silently missing.
void guard(sqlite3 *db, bool refuse)
{
    for (const Limit &limit : readLimits) {
        // This call gives back the previous limit, not the new one, so it cannot show whether the
        // value was taken.
        sqlite().limit(db, limit.id, limit.value);
        // A negative value changes nothing and gives back the limit now in force.
        if (sqlite().limit(db, limit.id, -1) != limit.value)
            throw NumberedError(ErrorNumber::EngineError,
                                QStringLiteral("The database engine refused the limit %1.").arg(limit.id));
    }
    for (const Setting &setting : safetySettings) {
        // Starts at a value that is neither 0 nor 1, so a setting the engine does not report back
        // fails the comparison below.
        int now = -1;
        // With refuse set, the engine is not asked and the first setting fails, which brings on
        // the same error as an engine that does not know the option.
        const int rc = refuse ? SQLITE_ERROR : sqlite().db_config(db, setting.op, setting.value, &now);
        if (rc != SQLITE_OK || now != setting.value)
            throw NumberedError(ErrorNumber::EngineError,
                                QStringLiteral("The database engine refused the safety setting "
                                               "'%1'.")
                                    .arg(QLatin1String(setting.name)));
    }
}

// Serves both as the engine's progress handler, where a non-zero result stops the running step,
// and as a plain check for spend. The steady clock keeps a change of the system time from moving
// the deadline.
int pastDeadline(void *budget)
{
    return std::chrono::steady_clock::now() > static_cast<Database::ReadBudget *>(budget)->deadline ? 1 : 0;
}
} // namespace

// --- DbEngine and Workspace

DbEngine::DbEngine() = default;

// There is a single workspace, at index 0; any other index is reported like a missing item of a
// collection.
Workspace &DbEngine::workspace(int index)
{
    if (index != 0)
        throw NumberedError(ErrorNumber::FieldNotFound, QStringLiteral("Item not found in this collection."));
    return workspace_;
}

// Counting starts again at each use: after failAtCall(3, rc), two calls pass, the third throws
// what engineError makes of rc, and later ones pass again.
void DbEngine::failAtCall(int call, int result)
{
    calls_ = 0;
    failAt_ = call;
    failResult_ = result;
}

// Comes before an operation's own work, so a failure raised here leaves that operation undone.
void DbEngine::call(const QString &path)
{
    if (++calls_ == failAt_)
        throw engineError(nullptr, failResult_, path);
}

Database Workspace::createDatabase(const QString &path)
{
    engine_.call(path);
    const QByteArray name = QFile::encodeName(path);
    // Made here, at once and only if new, so that the file is locked before anyone else can see it.
    FileHandle lock(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // The open either made this file or failed: with O_EXCL an existing name, even a symbolic
    // link, gives EEXIST, and nothing already there is overwritten.
    if (!lock.isOpen()) {
        if (errno == EEXIST)
            throw NumberedError(ErrorNumber::AlreadyExists, QStringLiteral("Database '%1' already exists.").arg(path));
        throw fileSystemError(path, errno);
    }
    // LOCK_NB makes a lock held elsewhere an error at once instead of a wait. The handle moves
    // into the Database below, because the lock lasts only as long as its descriptor is open.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        throw fileSystemError(path, errno);
    sqlite3 *raw = nullptr;
    // There is no create flag: the file made above must still be there, and the engine does not
    // make another in its place.
    const int rc =
        sqlite().open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | singleThread, nullptr);
    // The engine usually gives a handle even when opening fails. It is owned before the check, so
    // it is closed on a throw and can still supply the message.
    Sqlite::Connection db(raw);
    check(db.get(), rc, path);
    Database database(engine_, path, std::move(db), std::move(lock));
    // The file is new and replaces nothing until it is complete, so its journal can stay in memory;
    // the commit still goes to disk before the file is put in place.
    database.execute("PRAGMA journal_mode=MEMORY");
    // Both settings come before any transaction, since the engine does not let synchronous change
    // inside one.
    database.execute("PRAGMA synchronous=FULL");
    return database;
}

Database Workspace::openDatabase(const QString &path)
{
    engine_.call(path);
    // Made first so that the time spent reading the file counts too. It is also declared before
    // the connection, which holds a raw pointer to it, so on a throw the connection goes first.
    auto budget = std::make_unique<Database::ReadBudget>(
        Database::ReadBudget{0, std::chrono::steady_clock::now() + DbEngine::ReadTime});
    struct stat status = {};
    const FileHandle file = openRegularFile(path, status);
    // Checked before any memory is taken for the copy. The shift by 20 turns bytes into the
    // megabytes of the message.
    if (status.st_size > DbEngine::MaxFileBytes)
        throw NumberedError(ErrorNumber::ResourceExceeded,
                            QStringLiteral("'%1' is larger than %2 MB, more than any "
                                           "listing holds.")
                                .arg(path, QString::number(DbEngine::MaxFileBytes >> 20)));
    refuseUnfinishedChanges(path);

    const auto size = static_cast<sqlite3_int64>(status.st_size);
    // The buffer comes from the engine's own allocator because the engine will free it. At least
    // one byte is asked for: malloc64 gives null for 0, and an empty file would then be reported
    // as out of memory.
    auto *bytes =
        static_cast<unsigned char *>(sqlite().malloc64(static_cast<sqlite3_uint64>(std::max<qint64>(size, 1))));
    if (!bytes)
        throw outOfMemory();
    const auto release = [](unsigned char *held) { sqlite().free(held); };
    std::unique_ptr<unsigned char, decltype(release)> owned(bytes, release);
    // From here on read, not size, is the length of the database, since the file may have become
    // shorter after it was measured.
    const qint64 read = readFully(file.get(), reinterpret_cast<char *>(bytes), size, path);
    // The file is read as it is on disk; its log, if any, stays unused (a log with changes is refused above).
    constexpr int writeVersion = 18, readVersion = 19, walVersion = 2, rollbackVersion = 1;
    // An in-memory database cannot use a write-ahead log, so a copy still marked for one could not
    // be opened. Only the copy is changed, and read has to be at least 20 for byte 19 to exist.
    if (read > readVersion && bytes[writeVersion] == walVersion && bytes[readVersion] == walVersion)
        bytes[writeVersion] = bytes[readVersion] = rollbackVersion;
    // Each unit of text a file gives takes at least one byte of it; more means the rows are made up.
    budget->textUnits = read;

    sqlite3 *raw = nullptr;
    // Opens an empty in-memory database whose content the copy replaces below, so the engine does
    // not open the file itself.
    const int rc = sqlite().open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | singleThread, nullptr);
    Sqlite::Connection db(raw);
    check(db.get(), rc, path);
    // Set before the engine is given any content, so the file's schema is parsed with the limits
    // and settings already in force.
    guard(db.get(), engine_.refusesSafetySettings());
    // The handler runs about every 1000 steps of the engine's virtual machine and so also stops a
    // query that works long without giving a row.
    sqlite().progress_handler(db.get(), 1000, pastDeadline, budget.get());
    // Ownership passes here: with FREEONCLOSE the engine frees the buffer even when deserialize
    // fails, so keeping it in owned would free it twice. READONLY makes a later write fail.
    check(db.get(),
          sqlite().deserialize(db.get(), "main", owned.release(), read, read,
                               SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY),
          path);
    // The pages are read where they lie in the copy, not copied once more into a page cache.
    const QByteArray mapAll = "PRAGMA mmap_size=" + QByteArray::number(DbEngine::MaxFileBytes);
    check(db.get(), sqlite().exec(db.get(), mapAll.constData(), nullptr, nullptr, nullptr), path);
    // Moving the budget keeps the object at its address, which the progress handler holds. It has
    // to live as long as the connection.
    return Database(engine_, path, std::move(db), {}, std::move(budget));
}

// --- Database

Database::Database(DbEngine &engine, QString path, Sqlite::Connection db, FileHandle lock,
                   std::unique_ptr<ReadBudget> budget)
    : engine_(engine)
    , path_(std::move(path))
    , lock_(std::move(lock))
    , budget_(std::move(budget))
    , db_(std::move(db))
{}

// Parameters count from 1. SQLITE_TRANSIENT makes the engine take its own copy, which it needs
// because utf8 is gone when this returns.
void Database::bindText(sqlite3_stmt *statement, int parameter, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    check(db_.get(),
          sqlite().bind_text64(statement, parameter, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                               SQLITE_TRANSIENT, SQLITE_UTF8),
          path_);
}

// Charges one cell to the budget of a database opened for reading; a created one has no budget.
// Only texts and blobs cost units, numbers and NULL none.
void Database::spend(const Cell &cell)
{
    if (!budget_)
        return;
    // Measured in place: a copy of every text read would cost as much as the reading.
    if (const auto *text = std::get_if<QString>(&cell))
        budget_->textUnits -= text->size();
    else if (const auto *bytes = std::get_if<QByteArray>(&cell))
        budget_->textUnits -= bytes->size();
    // In a file of 100 bytes, a text of 60 units leaves 40 and a second of 50 leaves -10, which
    // throws. A query that repeats stored text thousands of times is stopped this way.
    if (budget_->textUnits < 0)
        throw NumberedError(ErrorNumber::ResourceExceeded,
                            QStringLiteral("The rows of '%1' give more text than the file holds; it is not a file this "
                                           "program can read.")
                                .arg(path_));
    // The clock is read once every many cells, as the engine's own progress check does.
    if (++budget_->cellsSinceClock % 1000 == 0 && pastDeadline(budget_.get()))
        throw engineError(nullptr, SQLITE_INTERRUPT, path_);
}

void Database::execute(const char *sql)
{
    check(db_.get(), sqlite().exec(db_.get(), sql, nullptr, nullptr, nullptr), path_);
}

Sqlite::Statement Database::prepare(const QString &sql)
{
    // After a successful close db_ is null, so later work ends here with a clear error.
    if (!db_)
        throw NumberedError(ErrorNumber::EngineError, QStringLiteral("The database is closed."));
    sqlite3_stmt *raw = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in sql is compiled; the null last argument means that the place
    // where it ends is not reported.
    const int rc = sqlite().prepare_v2(db_.get(), text.constData(), static_cast<int>(text.size()), &raw, nullptr);
    Sqlite::Statement statement(raw);
    check(db_.get(), rc, path_);
    // A text of nothing but spaces or comments compiles without an error to a null statement, so
    // the result code alone does not catch it.
    if (!statement)
        throw NumberedError(ErrorNumber::EngineError, QStringLiteral("Empty query."));
    return statement;
}

// Builds one statement, such as CREATE TABLE "Items" ("Nr" SMALLINT, "Name" TEXT), and runs it
// with a single step. Names are quoted because SQL takes no parameters in their place.
void Database::appendTableDef(const TableDef &table)
{
    engine_.call();
    QStringList columns;
    for (const Field &field : table.fields())
        columns << quoted(field.name) + QLatin1Char(' ') + QString::fromLatin1(columnType(field.type));
    Sqlite::Statement create =
        prepare(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name()), columns.join(QStringLiteral(", "))));
    check(db_.get(), sqlite().step(create.get()), path_);
}

TableRecordset Database::openTable(const QString &name)
{
    engine_.call();
    // The table's own definition names the fields and their types.
    Sqlite::Statement info = prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    bindText(info.get(), 1, name);
    TableDef table(name);
    QStringList columns, parameters;
    int rc;
    while ((rc = sqlite().step(info.get())) == SQLITE_ROW) {
        const QString column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite().column_text(info.get(), 0)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite().column_text(info.get(), 1)));
        // The declared type has to match columnType's spelling exactly; anything else, "INTEGER"
        // included, is taken as Text.
        table.appendField({column, type == QLatin1String("BOOLEAN")    ? FieldType::Boolean
                                   : type == QLatin1String("SMALLINT") ? FieldType::Integer
                                                                       : FieldType::Text});
        columns << quoted(column);
        // The size is taken after the column was added, so the first one gets ?1. This is the
        // numbering setValue relies on when it binds field i to parameter i + 1.
        parameters << QStringLiteral("?%1").arg(columns.size());
    }
    // The loop ends on any result but a row, and this tells a normal end from a failure that would
    // leave the field list too short.
    check(db_.get(), rc, path_);
    if (table.fields().empty())
        throw tableNotFound(name);
    Sqlite::Statement insert =
        prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted(name), columns.join(QLatin1Char(',')), parameters.join(QLatin1Char(','))));
    // The recordset gets only a bare pointer to the connection, so this Database has to stay open
    // while it is in use. For fields Nr and Name its statement ends in VALUES (?1,?2).
    return TableRecordset(engine_, db_.get(), std::move(table), std::move(insert));
}

Snapshot Database::openSnapshot(const QString &query, std::size_t maxRows)
{
    engine_.call();
    Sqlite::Statement statement = prepare(query);
    std::vector<QString> columns;
    for (int i = 0; i < sqlite().column_count(statement.get()); ++i)
        columns.push_back(QString::fromUtf8(sqlite().column_name(statement.get(), i)));
    // Room for the most rows allowed, so the cells are never moved while read; the pages no row
    // reaches are never touched.
    std::vector<Cell> cells;
    // The room is capped at 1 << 16 = 65536 rows: three columns and a limit of a million rows
    // reserve 196608 cells. Past that the vector grows in the usual way.
    cells.reserve(columns.size() * std::min<std::size_t>(maxRows, 1 << 16));
    int rc;
    std::size_t rows = 0;
    while ((rc = sqlite().step(statement.get())) == SQLITE_ROW) {
        // Counted before the row is stored, so exactly maxRows rows are allowed: with a limit of
        // 2, the third row throws.
        if (++rows > maxRows)
            throw tooManyRows(maxRows);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            // Cells lie row after row, so the cell in row r and column c is at r * columns + c,
            // the sum Snapshot::cell relies on.
            cells.push_back(columnValue(statement.get(), i));
            spend(cells.back());
        }
    }
    // A deadline, damage or any other failure also ends the loop. Without this check the rows read
    // so far would pass for the whole result.
    check(db_.get(), rc, path_);
    // The snapshot works out its row count from the two sizes: 12 cells in 3 columns are 4 rows.
    // No columns count as no rows, which avoids a division by zero.
    return Snapshot(engine_, std::move(columns), std::move(cells));
}

// Looks for a real table in the schema: views have another type, and virtual tables are left out
// by the start of their SQL. The name matches without regard to ASCII case.
bool Database::hasTable(const QString &name)
{
    engine_.call();
    Sqlite::Statement query = prepare(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                                     "name = ?1 COLLATE NOCASE AND sql NOT LIKE 'CREATE VIRTUAL%'"));
    bindText(query.get(), 1, name);
    const int rc = sqlite().step(query.get());
    check(db_.get(), rc, path_);
    // count(*) gives one row even when nothing matches, so the number decides and not the presence
    // of a row.
    return rc == SQLITE_ROW && sqlite().column_int(query.get(), 0) > 0;
}

bool Database::hasOnlyStoredColumns(const QString &table)
{
    engine_.call();
    Sqlite::Statement query = prepare(QStringLiteral("SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden <> 0"));
    bindText(query.get(), 1, table);
    const int rc = sqlite().step(query.get());
    check(db_.get(), rc, path_);
    return rc == SQLITE_ROW && sqlite().column_int(query.get(), 0) == 0;
}

void Database::beginTrans()
{
    engine_.call();
    execute("BEGIN");
}

void Database::commitTrans()
{
    engine_.call();
    execute("COMMIT");
}

// Closes so that a failure is seen, unlike the deleter. A second call finds db_ null and does
// nothing more.
void Database::close()
{
    engine_.call();
    if (!db_)
        return;
    // The strict close refuses while a statement is not finalized, for example that of an open
    // TableRecordset; the connection then stays valid and owned. After success it is released, or
    // the deleter would close it a second time.
    const int rc = sqlite().close(db_.get());
    if (rc != SQLITE_OK)
        throw engineError(db_.get(), rc, path_);
    (void)db_.release();
}

// --- TableRecordset

TableRecordset::TableRecordset(DbEngine &engine, sqlite3 *db, TableDef table, Sqlite::Statement insert)
    : engine_(engine)
    , db_(db)
    , table_(std::move(table))
    , insert_(std::move(insert))
{}

// Starts a row by making the statement ready to run again. Old bindings are cleared, so a field
// that is not set is written as NULL and not with the previous row's value.
void TableRecordset::addNew()
{
    engine_.call();
    // A statement that has run takes no new bindings until it is reset. The result is ignored
    // because it only repeats an error of the last step, which update has already thrown.
    sqlite().reset(insert_.get());
    check(db_, sqlite().clear_bindings(insert_.get()), {});
    // One buffer for each field, since all bound texts must stay in place together until the row
    // is written. From the second row on the size is the same and the buffers are reused.
    texts_.resize(table_.fields().size());
    editing_ = true;
}

void TableRecordset::setValue(const QString &field, const QVariant &value)
{
    engine_.call();
    // Outside addNew and update the statement may have run without a reset, and binding to it
    // would fail.
    if (!editing_)
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    const std::size_t i = indexOfField(
        table_.fields(), [](const Field &f) -> const QString & { return f.name; }, field);
    // Values are bound as they are set; the row is written by update.
    sqlite3_stmt *insert = insert_.get();
    const int parameter = static_cast<int>(i) + 1;
    switch (table_.fields()[i].type) {
    case FieldType::Boolean:
        // True is stored as -1, all bits set; booleanValue takes any number other than 0 as true.
        check(db_, sqlite().bind_int(insert, parameter, value.toBool() ? -1 : 0), {});
        return;
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok)
            throw typeMismatch(field);
        // The engine would store a larger number without complaint, and integerValue would refuse
        // it on reading. So 40000 is stopped here, above the largest qint16, 32767.
        if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
            throw overflow();
        check(db_, sqlite().bind_int(insert, parameter, static_cast<int>(number)), {});
        return;
    }
    case FieldType::Text: {
        // Encoded into the field's own buffer, which stays as it is until the next value: a listing
        // of many rows is written without a copy per text.
        const QString text = value.toString();
        QByteArray &utf8 = texts_[i];
        QStringEncoder encoder(QStringEncoder::Utf8);
        // requiredSpace is an upper bound, so the buffer is usually larger than the text; the
        // length bound below is the distance from its start to end.
        utf8.resize(encoder.requiredSpace(text.size()));
        const char *end = encoder.appendToBuffer(utf8.data(), text);
        // With SQLITE_STATIC the engine keeps the pointer and makes no copy, so this buffer must
        // not change or move before update has stepped the statement, unless the field is bound
        // again.
        check(db_,
              sqlite().bind_text64(insert, parameter, utf8.constData(),
                                   static_cast<sqlite3_uint64>(end - utf8.constData()), SQLITE_STATIC, SQLITE_UTF8),
              {});
        return;
    }
    }
}

// Writes the row with the values bound so far. A second update without a new addNew throws and
// does not insert the row twice.
void TableRecordset::update()
{
    engine_.call();
    if (!editing_)
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    check(db_, sqlite().step(insert_.get()), {});
    // Reached only when the insert succeeded; after a failure the record still counts as being
    // edited.
    editing_ = false;
}

// Finalizes the INSERT, which has to happen before Database::close can succeed.
void TableRecordset::close()
{
    engine_.call();
    insert_.reset();
}

// --- Snapshot

Snapshot::Snapshot(DbEngine &engine, std::vector<QString> columns, std::vector<Cell> cells)
    : engine_(engine)
    , columns_(std::move(columns))
    , cells_(std::move(cells))
    , rowCount_(columns_.empty() ? 0 : cells_.size() / columns_.size())
{}

// May go from the last row to the end, where eof holds, but not beyond it.
void Snapshot::moveNext()
{
    engine_.call();
    if (eof())
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    ++row_;
}

// Finds a column's index, and remembers the text it was asked by so that a loop over many rows
// does not compare names each time. Though const, it changes foundBy_, so one snapshot must not be
// read by two threads at once.
std::size_t Snapshot::column(const QString &field) const
{
    // The very same text as before, which Qt keeps from being changed while a copy of it is held.
    for (std::size_t i = 0; i < foundBy_.size(); ++i) {
        // Compares the address and length, not the characters. An empty field is left out because
        // unused places in foundBy_ are empty too and could match it by address.
        if (!field.isEmpty() && foundBy_[i].constData() == field.constData() && foundBy_[i].size() == field.size())
            return i;
    }
    const std::size_t index = indexOfField(
        columns_, [](const QString &name) -> const QString & { return name; }, field);
    // The list runs parallel to the columns, so a place in it is itself the index to return. Each
    // column remembers one text, and a different spelling replaces it.
    foundBy_.resize(columns_.size());
    foundBy_[index] = field;
    return index;
}

namespace {
QVariant variantOf(const Cell &cell)
{
    return std::visit(
        [](const auto &value) {
            // An empty cell has to become an invalid QVariant; fromValue would wrap the monostate
            // as a value of its own.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>)
                return QVariant();
            else
                return QVariant::fromValue(value);
        },
        cell);
}
} // namespace

QVariant Snapshot::value(const QString &field) const
{
    return variantOf(cell(field));
}

// The reference points into the snapshot's own storage. Sorting does not move the cells, so it
// holds until close or the end of the snapshot.
const Cell &Snapshot::cell(const QString &field) const
{
    engine_.call();
    // Looked up before the row is checked, so a wrong field name is reported even when there are
    // no rows.
    const std::size_t index = column(field);
    if (eof())
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    // order_ stays empty while the rows are in the order they were read; after a sort it maps a
    // position to the stored row.
    const std::size_t row = order_.empty() ? row_ : order_[row_];
    // In three columns, stored row 2 and index 1 give cell 2 * 3 + 1 = 7.
    return cells_[row * columns_.size() + index];
}

namespace {
// Where SQL puts a value of each kind when it orders them: no value, numbers, texts, blobs.
int orderClass(const Cell &cell)
{
    // The numbers are places in Cell's list of alternatives, so a change in their order has to be
    // made here too. Whole numbers and fractions share a class because SQL compares them with each
    // other.
    switch (cell.index()) {
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Only for cells that hold a number: std::get throws on any other kind, so callers test the class
// or kind first.
double numberOf(const Cell &cell)
{
    if (const auto *whole = std::get_if<qint64>(&cell))
        return static_cast<double>(*whole);
    return std::get<double>(cell);
}

bool sqlLess(const Cell &a, const Cell &b)
{
    const int classA = orderClass(a), classB = orderClass(b);
    if (classA != classB)
        return classA < classB;
    switch (classA) {
    case 1:
        // Whole numbers are compared as such because a double is exact only up to 2^53:
        // 9007199254740992 and 9007199254740993 would come out equal.
        if (std::holds_alternative<qint64>(a) && std::holds_alternative<qint64>(b))
            return std::get<qint64>(a) < std::get<qint64>(b);
        return numberOf(a) < numberOf(b);
    // Comparing the QStrings directly would differ for characters past U+FFFF, whose surrogate
    // units sort below U+FF5E although their UTF-8 bytes sort above it.
    case 2:
        // SQL's BINARY order is the order of the UTF-8 bytes.
        return std::get<QString>(a).toUtf8() < std::get<QString>(b).toUtf8();
    case 3:
        return std::get<QByteArray>(a) < std::get<QByteArray>(b);
    // Two empty cells are equal; neither comes before the other, as the sort functions require.
    default:
        return false;
    }
}
} // namespace

namespace {
// The rows of order sorted by their whole-number keys, rows of equal key keeping their places relative to each
// other; empty when they are in that order already.
template<typename KeyOf>
std::vector<std::size_t> sortedByNumber(const std::vector<std::size_t> &order, KeyOf keyOf)
{
    if (order.empty())
        return {};
    // One pass finds the range of the keys and whether each is at least as large as the one
    // before. An empty result then tells the caller to leave its order alone.
    qint64 low = keyOf(order.front()), high = low;
    bool ordered = true;
    for (std::size_t at = 1; at < order.size(); ++at) {
        const qint64 key = keyOf(order[at]);
        ordered = ordered && key >= keyOf(order[at - 1]);
        low = std::min(low, key);
        high = std::max(high, key);
    }
    if (ordered)
        return {};
    std::vector<std::size_t> sorted(order.size());
    // Keys of a listing are 16-bit numbers: counted into their places in one pass.
    const auto span = static_cast<quint64>(high) - static_cast<quint64>(low);
    // Counting is used only while the table stays in proportion to the rows, or within 65536. Keys
    // of 16 bits are at most 65535 apart and so always qualify; a few keys far apart go to the
    // comparison sort below.
    if (span <= std::max<quint64>(order.size(), 1u << 16)) {
        // There are span + 1 possible keys and one more place because the counts are stored one
        // place further on.
        std::vector<std::size_t> next(static_cast<std::size_t>(span) + 2);
        for (const std::size_t row : order)
            ++next[static_cast<std::size_t>(static_cast<quint64>(keyOf(row)) - static_cast<quint64>(low)) + 1];
        // Turns the counts into the first place of each key. For keys 5, 3, 5 the counts are 0, 1,
        // 0, 2 and the sums 0, 1, 1, 3: key 3 starts at place 0 and key 5 at place 1.
        std::partial_sum(next.begin(), next.end(), next.begin());
        // Rows are placed in their present order, and each moves its key's next place on by one,
        // which keeps equal keys in sequence. With keys 5, 3, 5 in rows 0, 1, 2 the result is 1,
        // 0, 2.
        for (const std::size_t row : order)
            sorted[next[static_cast<std::size_t>(static_cast<quint64>(keyOf(row)) - static_cast<quint64>(low))]++] =
                row;
        return sorted;
    }
    // Each key is paired with its present position. The position decides between equal keys, so
    // the plain sort keeps their order as a stable one would.
    std::vector<std::pair<qint64, std::size_t>> keyed;
    keyed.reserve(order.size());
    for (std::size_t at = 0; at < order.size(); ++at)
        keyed.emplace_back(keyOf(order[at]), at);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t at = 0; at < keyed.size(); ++at)
        sorted[at] = order[keyed[at].second];
    return sorted;
}
} // namespace

// Sorts by moving row numbers, not cells. A sort by one field and then by another leaves the first
// as the order within equal values of the second.
void Snapshot::sortBy(const QString &field)
{
    engine_.call();
    const std::size_t key = column(field);
    const std::size_t width = columns_.size();
    const auto keyOf = [&](std::size_t row) -> const Cell & { return cells_[row * width + key]; };
    // The current row goes back to the first, even when the rows turn out to be in order already.
    row_ = 0;
    // The rows stay where they were read, in the order any earlier sort left them.
    std::vector<std::size_t> order = order_;
    if (order.empty()) {
        // With no earlier sort the list starts as 0, 1, 2 and so on, the order of reading.
        order.resize(rowCount_);
        std::iota(order.begin(), order.end(), std::size_t{0});
    }
    // The usual key column holds whole numbers only, which sort without comparing cells.
    const bool numbers = std::all_of(order.begin(), order.end(),
                                     [&](std::size_t row) { return std::holds_alternative<qint64>(keyOf(row)); });
    if (numbers) {
        std::vector<std::size_t> sorted =
            sortedByNumber(order, [&](std::size_t row) { return std::get<qint64>(keyOf(row)); });
        // An empty result means already in order: order_ is left as it is, and if it was empty,
        // cell goes on reading rows directly.
        if (!sorted.empty())
            order_ = std::move(sorted);
        return;
    }
    const auto before = [&](std::size_t a, std::size_t b) { return sqlLess(keyOf(a), keyOf(b)); };
    // When nothing has to move, order_ is not replaced, which spares cell the detour through it.
    if (std::is_sorted(order.begin(), order.end(), before))
        return;
    // It has to be the stable sort, or an earlier sort by another field would be lost among equal
    // values.
    std::stable_sort(order.begin(), order.end(), before);
    order_ = std::move(order);
}

// Reads without complaint: an empty cell, a text or a blob is false, and only a number other than
// 0 is true.
bool Snapshot::booleanValue(const QString &field) const
{
    const Cell &stored = cell(field);
    const bool number = std::holds_alternative<qint64>(stored) || std::holds_alternative<double>(stored);
    return number && numberOf(stored) != 0;
}

// Strict, unlike booleanValue: an empty cell, a text or a fraction type is a mismatch, even 3.0,
// and a whole number outside -32768 to 32767 is an overflow.
qint16 Snapshot::integerValue(const QString &field) const
{
    const auto *number = std::get_if<qint64>(&cell(field));
    if (!number)
        throw typeMismatch(field);
    if (*number < std::numeric_limits<qint16>::min() || *number > std::numeric_limits<qint16>::max())
        throw overflow();
    return static_cast<qint16>(*number);
}

// A number is given in its written form, so 42 reads as "42", and an empty cell gives an empty
// text. A blob is refused, since its bytes have no known encoding.
QString Snapshot::textValue(const QString &field) const
{
    const Cell &stored = cell(field);
    if (const auto *text = std::get_if<QString>(&stored))
        return *text;
    if (std::holds_alternative<QByteArray>(stored))
        throw typeMismatch(field);
    return variantOf(stored).toString();
}

// With the row count at 0, a later read of a known field throws the error for no current record.
// References obtained from cell are no longer valid after this.
void Snapshot::close()
{
    engine_.call();
    cells_ = {};
    order_ = {};
    rowCount_ = 0;
    row_ = 0;
}
