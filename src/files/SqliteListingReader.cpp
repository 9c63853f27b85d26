#include "files/SqliteListingReader.h"

#include "files/FileHandle.h"
#include "files/ListingErrors.h"
#include "files/ListingRules.h"
#include "files/ListingSource.h"
#include "files/SqliteApi.h"
#include "model/NodeCollection.h"
#include "model/TextLimit.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ListingRules;

namespace {
using Clock = std::chrono::steady_clock;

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

// The open file, when it is a regular one; status is what it is.
FileHandle regularFile(FileHandle file, const QString &path, struct stat &status)
{
    if (::fstat(file.get(), &status) != 0)
        throw ListingErrors::fileSystemError(path, errno);
    if (!S_ISREG(status.st_mode))
        throw notAFile(path, status.st_mode);
    return file;
}

// Opens a file for reading without ever blocking on it: a named pipe or a device gives its error at once.
FileHandle openRegularFile(const QString &path, struct stat &status)
{
    const QByteArray name = QFile::encodeName(path);
    FileHandle file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        const int error = errno;
        // A socket cannot be opened at all: it is told apart by what it is.
        if (error == ENXIO && ::stat(name.constData(), &status) == 0)
            throw notAFile(path, status.st_mode);
        throw ListingErrors::fileSystemError(path, error);
    }
    return regularFile(std::move(file), path, status);
}

// A change another program left beside the database (a hot rollback journal or a write-ahead log with
// frames) means the file alone is not the database: it is refused rather than read half-done.
void refuseUnfinishedChanges(const QString &path)
{
    const auto leftBeside = [&](const QString &suffix, const QByteArray &start) {
        struct stat status = {};
        FileHandle file(::open(QFile::encodeName(path + suffix).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
            return false;
        if (start.isEmpty())
            return true;
        QByteArray head(start.size(), '\0');
        const qint64 got = readAt(file.get(), head.data(), head.size(), 0);
        if (got < 0)
            throw ListingErrors::diskError(path, errno);
        return got == head.size() && head == start;
    };
    static const QByteArray journalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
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
void guard(const SqliteApi &api, sqlite3 *db)
{
    for (const Limit &limit : readLimits) {
        api.limit(db, limit.id, limit.value);
        if (api.limit(db, limit.id, -1) != limit.value)
            throw NumberedError(ErrorNumber::EngineError,
                                QStringLiteral("The database engine refused the limit %1.").arg(limit.id));
    }
    for (const Setting &setting : safetySettings) {
        int now = -1;
        if (api.db_config(db, setting.op, setting.value, &now) != SQLITE_OK || now != setting.value)
            throw NumberedError(ErrorNumber::EngineError,
                                QStringLiteral("The database engine refused the safety setting '%1'.")
                                    .arg(QLatin1String(setting.name)));
    }
}

// What one read may still take: text out (in UTF-16 units), time, and the engine's memory, which its page cache
// and the file's table definitions take.
struct Budget
{
    const SqliteApi *api;
    qint64 textUnits;
    Clock::time_point deadline;
    sqlite3_int64 engineMemory;
    bool memorySpent = false;
    int rowsSinceClock = 0;
    // Requested when the person cancelled the read.
    std::stop_token stop;
};

int spent(void *from)
{
    auto *budget = static_cast<Budget *>(from);
    if (budget->stop.stop_requested() || Clock::now() > budget->deadline)
        return 1;
    budget->memorySpent = budget->api->memory_used() > budget->engineMemory;
    return budget->memorySpent ? 1 : 0;
}

class ListingDatabase
{
public:
    ListingDatabase(const SqliteApi &api, const QString &path, std::stop_token stop, FileHandle opened);
    // The first of the listing's two tables that the database does not have as a table (a view, a virtual table or
    // anything else of that name is none); empty when it has both.
    QString missingTable();
    // Whether every column of both tables is stored in their rows: none generated, none hidden.
    bool storesEveryColumn();
    std::optional<ListingRows> readRows();
    void close() { check(db_.close()); }

private:
    void openFile(FileHandle opened);
    void check(int rc);
    Sqlite::Statement prepare(const char *sql);
    int step(const Sqlite::Statement &statement);
    // The rows the statement gives from the one its last step (rc) gave on, each table read once and straight
    // through: a table with more rows than a tree holds is refused at the first row past them, so that no more are
    // ever read.
    void takeRows(const Sqlite::Statement &rows, int rc, const QString &numberField, std::vector<ListingRow> &into);
    // How many items the file likely holds, by its size: room made for them at once spares moving the rows as they
    // come, and a file that holds more still gives every one.
    std::size_t likelyRows() const;
    // The two numbers of the one row a query gives, each asked of both tables at once.
    std::array<qint64, 2> numbersOf(const char *sql);
    qint16 number(sqlite3_value *value, const QString &field) const;
    QString text(sqlite3_value *value);

    const SqliteApi &api_;
    QString path_;
    Budget budget_;
    // Declared before the connection, so that the engine is done with the file when they go.
    FileHandle file_;
    ListingSource source_;
    SourceSystem system_;
    Sqlite::Connection db_;
};

ListingDatabase::ListingDatabase(const SqliteApi &api, const QString &path, std::stop_token stop, FileHandle opened)
    : api_(api)
    , path_(path)
    , budget_{&api, 0, Clock::now() + SqliteListingReader::ReadTime, 0, false, 0, std::move(stop)}
    , source_{-1, 0, &budget_.deadline}
    , system_(api, source_)
    , db_(api, nullptr)
{
    openFile(std::move(opened));
    // Each unit of text a file gives takes at least one byte of it; more means the rows are made up.
    budget_.textUnits = source_.size;
    budget_.engineMemory = api.memory_used() + SqliteListingReader::EngineMemory;

    check(system_.install());
    sqlite3 *raw = nullptr;
    const int rc = api.open_v2("listing", &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, system_.name());
    db_ = Sqlite::Connection(api, raw);
    check(rc);
    guard(api, raw);
    api.progress_handler(raw, 1000, spent, &budget_);
    // A small page cache, whatever the file's page size: each table is read once, straight through, and a page
    // read again comes from the system's cache, while pages the engine held would stay behind in the heap as room
    // the tree does not take again. Anything temporary stays in memory, never in a file.
    check(api.exec(raw, "PRAGMA cache_size=-64; PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr));
}

void ListingDatabase::openFile(FileHandle opened)
{
    struct stat status = {};
    file_ = opened.isOpen() ? regularFile(std::move(opened), path_, status) : openRegularFile(path_, status);
    if (status.st_size > SqliteListingReader::MaxFileBytes)
        throw NumberedError(ErrorNumber::ResourceExceeded,
                            QStringLiteral("'%1' is larger than %2 MB, more than any listing holds.")
                                .arg(path_, QString::number(SqliteListingReader::MaxFileBytes >> 20)));
    refuseUnfinishedChanges(path_);
    source_.fd = file_.get();
    source_.size = status.st_size;
}

void ListingDatabase::check(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    // What went wrong with the file comes first: the engine may say it as damage.
    if (source_.shrank)
        throw NumberedError(ErrorNumber::DiskError,
                            QStringLiteral("'%1' was made shorter by another program while it was read. Open it "
                                           "again when that program is done with it.")
                                .arg(path_));
    if (source_.readError != 0)
        throw ListingErrors::diskError(path_, source_.readError);
    if ((rc & 0xff) != SQLITE_INTERRUPT)
        throw Sqlite::error(api_, db_.get(), rc, path_);
    if (budget_.stop.stop_requested())
        throw ListingErrors::readCancelled(path_);
    // Past the engine's own work on a listing's two tables, only the file's table definitions take memory.
    if (budget_.memorySpent)
        throw NumberedError(
            ErrorNumber::ResourceExceeded,
            QStringLiteral("The database '%1' defines more tables than this program can read; it is not a listing.")
                .arg(path_));
    throw NumberedError(
        ErrorNumber::ResourceExceeded,
        QStringLiteral("Reading '%1' takes longer than %2 seconds; it is not a file this program can read.")
            .arg(path_, QString::number(std::chrono::duration<double>(SqliteListingReader::ReadTime).count())));
}

Sqlite::Statement ListingDatabase::prepare(const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    const int rc = api_.prepare_v2(db_.get(), sql, -1, &raw, nullptr);
    Sqlite::Statement statement(api_, raw);
    check(rc);
    return statement;
}

int ListingDatabase::step(const Sqlite::Statement &statement)
{
    const int rc = api_.step(statement.get());
    check(rc);
    // The engine's own progress check does not see the time spent on the rows here.
    if (rc == SQLITE_ROW && ++budget_.rowsSinceClock % 1000 == 0 && Clock::now() > budget_.deadline)
        check(SQLITE_INTERRUPT);
    return rc;
}

QString ListingDatabase::missingTable()
{
    const auto [categories, items] =
        numbersOf("SELECT sum(name = 'Category' COLLATE NOCASE), sum(name = 'Item' COLLATE NOCASE) FROM sqlite_schema "
                  "WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%'");
    if (categories == 0)
        return categoryTable;
    return items == 0 ? itemTable : QString();
}

bool ListingDatabase::storesEveryColumn()
{
    // Asked of the pragma itself: its table-valued form makes a virtual table of it, at more cost than the rest of
    // the checks together.
    for (const char *sql : {"PRAGMA table_xinfo(Category)", "PRAGMA table_xinfo(Item)"}) {
        const Sqlite::Statement columns = prepare(sql);
        constexpr int hidden = 6;
        while (step(columns) == SQLITE_ROW) {
            if (api_.value_int64(api_.column_value(columns.get(), hidden)) != 0)
                return false;
        }
    }
    return true;
}

std::array<qint64, 2> ListingDatabase::numbersOf(const char *sql)
{
    Sqlite::Statement query = prepare(sql);
    if (step(query) != SQLITE_ROW)
        return {0, 0};
    return {api_.value_int64(api_.column_value(query.get(), 0)), api_.value_int64(api_.column_value(query.get(), 1))};
}

qint16 ListingDatabase::number(sqlite3_value *value, const QString &field) const
{
    if (api_.value_type(value) != SQLITE_INTEGER)
        throw ListingErrors::typeMismatch(field);
    return nodeNumber(api_.value_int64(value));
}

// Desc as the tree shows it: empty for a missing value, numbers as their decimal text.
QString ListingDatabase::text(sqlite3_value *value)
{
    switch (api_.value_type(value)) {
    case SQLITE_INTEGER:
        return QString::number(api_.value_int64(value));
    case SQLITE_FLOAT:
        return textOfNumber(api_.value_double(value));
    case SQLITE_TEXT:
        break;
    case SQLITE_NULL:
        return {};
    default:
        throw ListingErrors::typeMismatch(descField);
    }
    const auto *utf8 = reinterpret_cast<const char *>(api_.value_text(value));
    const int bytes = api_.value_bytes(value);
    // A text is refused on its length in bytes when that alone shows it too long, before it is built.
    if (bytes > 3 * MaxTextLength)
        throw ListingErrors::textTooLong();
    QString text = QString::fromUtf8(utf8, bytes);
    // The text was given a unit for each byte; characters of more than one byte leave room it gives back here.
    text.squeeze();
    budget_.textUnits -= text.size();
    if (budget_.textUnits < 0)
        throw ListingErrors::moreTextThanTheFile(path_);
    checkedText(text);
    return text;
}

void ListingDatabase::takeRows(const Sqlite::Statement &rows, int rc, const QString &numberField,
                               std::vector<ListingRow> &into)
{
    constexpr auto maxRows = static_cast<std::size_t>(NodeCollection::MaxCount);
    for (; rc == SQLITE_ROW; rc = step(rows)) {
        if (into.size() == maxRows)
            throw ListingErrors::tooManyRows(maxRows);
        // Each value is read where the row holds it: the connection is this thread's alone, so its values need no
        // guarding of their own.
        into.push_back({number(api_.column_value(rows.get(), 0), numberField), text(api_.column_value(rows.get(), 1))});
    }
}

std::size_t ListingDatabase::likelyRows() const
{
    // An item of a few words takes some 40 bytes of a listing file, with its share of the pages' own room.
    constexpr qint64 smallRowBytes = 32;
    return static_cast<std::size_t>(std::min<qint64>(source_.size / smallRowBytes, NodeCollection::MaxCount));
}

std::optional<ListingRows> ListingDatabase::readRows()
{
    // Categories in the order the file holds them, put in order of Key here: ordered by the engine, all their
    // texts would be held twice at once, in its memory and in the rows. Beside them, the marker of the first row by
    // Key, worked out once as the first row comes: the engine orders the two numbers alone, never the texts.
    Sqlite::Statement categories =
        prepare("SELECT Key, Desc, (SELECT SX_Valid_Table FROM Category ORDER BY Key LIMIT 1) FROM Category");
    const int first = step(categories);
    if (first != SQLITE_ROW)
        throw ListingErrors::noCurrentRecord();
    // True is any non-zero number; empty, text and anything else is False. Told before any row is taken.
    sqlite3_value *marker = api_.column_value(categories.get(), 2);
    const int type = api_.value_type(marker);
    if ((type != SQLITE_INTEGER && type != SQLITE_FLOAT) || api_.value_double(marker) == 0)
        return std::nullopt;
    ListingRows rows;
    takeRows(categories, first, keyField, rows.categories);
    sortByNumber(rows.categories);
    rows.titleKey = rows.categories.front().number;
    rows.title = std::move(rows.categories.front().text);
    rows.categories.erase(rows.categories.begin());

    // Items in the order the file holds them: ordered by the engine, they would take longer than all the rest
    // of an open of a large listing, for an order that the tree gives them anyway.
    rows.items.reserve(likelyRows());
    Sqlite::Statement items = prepare("SELECT Cat, Desc FROM Item");
    takeRows(items, step(items), catField, rows.items);
    return rows;
}
} // namespace

namespace SqliteListingReader {
std::optional<ListingRows> read(const SqliteApi &api, const QString &path, std::stop_token stop, FileHandle opened)
{
    ListingDatabase db(api, path, std::move(stop), std::move(opened));
    // Only real tables make a listing; a view or anything else of that name is a foreign file, and so is a table
    // with a column its rows do not store: such a column is worked out on reading, as slowly and as large as its
    // maker wishes.
    if (const QString missing = db.missingTable(); !missing.isEmpty())
        throw ListingErrors::tableNotFound(missing);
    if (!db.storesEveryColumn())
        return std::nullopt;
    std::optional<ListingRows> rows = db.readRows();
    db.close();
    return rows;
}
} // namespace SqliteListingReader
