#pragma once

#include "platform/FileHandle.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The database engine the listing files are written and read with, on SQLite. Every failure is a
// NumberedError (numbers in platform/NumberedError.h); values always travel as bound parameters, never inside SQL text.

class NumberedError;
// The engine's error for a table or query that the database does not have.
NumberedError tableNotFound(const QString &name);
// The engine's error for a file that is a database but cannot be read.
NumberedError databaseDamaged(const QString &path);
// The engine's error for a query that gives more rows than the caller takes.
NumberedError tooManyRows(std::size_t maxRows);
// The engine's error for a field that the row set does not have.
NumberedError fieldNotFound(const QString &field);
// The engine's error for memory that ran out, wherever it ran out.
NumberedError outOfMemory();
// The engine's error for a text longer than MaxTextLength.
NumberedError textTooLong();

enum class FieldType
{
    Boolean = 1,
    Integer = 3,
    Text = 10
};

struct Field
{
    QString name;
    FieldType type;
};

class TableDef
{
public:
    explicit TableDef(QString name)
        : name_(std::move(name))
    {}
    const QString &name() const { return name_; }
    Field createField(const QString &name, FieldType type) const { return {name, type}; }
    void appendField(const Field &field) { fields_.push_back(field); }
    const std::vector<Field> &fields() const { return fields_; }

private:
    QString name_;
    std::vector<Field> fields_;
};

class DbEngine;

namespace Sqlite {
struct CloseConnection
{
    void operator()(sqlite3 *db) const;
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt *statement) const;
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
} // namespace Sqlite

// A table opened for adding rows: addNew, set the field values, update.
class TableRecordset
{
public:
    void addNew();
    // Booleans are stored as -1 and 0, Integers must fit 16 bits.
    void setValue(const QString &field, const QVariant &value);
    void update();
    void close();

private:
    friend class Database;
    TableRecordset(DbEngine &engine, sqlite3 *db, TableDef table, Sqlite::Statement insert);

    DbEngine &engine_;
    sqlite3 *db_;
    TableDef table_;
    Sqlite::Statement insert_;
    std::vector<QByteArray> texts_;
    bool editing_ = false;
};

// One value of a row: none, a whole number, a real number, a text or bytes.
using Cell = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// The rows of a query, read in full when it is opened, positioned on the first row.
class Snapshot
{
public:
    bool eof() const { return row_ >= rowCount_; }
    std::size_t recordCount() const { return rowCount_; }
    void moveNext();
    QVariant value(const QString &field) const;
    // Puts the rows in the order SQL's ORDER BY gives on that field (no value, numbers, texts, blobs);
    // rows of equal value keep the order the file holds them in.
    void sortBy(const QString &field);
    // True is any non-zero number; empty, text and anything else is False.
    bool booleanValue(const QString &field) const;
    qint16 integerValue(const QString &field) const;
    // Empty for a missing value; numbers read as their decimal text.
    QString textValue(const QString &field) const;
    void close();

private:
    friend class Database;
    friend class JetDatabase;
    Snapshot(DbEngine &engine, std::vector<QString> columns, std::vector<Cell> cells);
    std::size_t column(const QString &field) const;
    // The field's value on the current row, where the snapshot keeps it.
    const Cell &cell(const QString &field) const;

    DbEngine &engine_;
    std::vector<QString> columns_;
    // Row after row, each as wide as columns_.
    std::vector<Cell> cells_;
    // The order sortBy chose, as row numbers into cells_; empty when the rows are in order as read.
    std::vector<std::size_t> order_;
    std::size_t rowCount_ = 0;
    std::size_t row_ = 0;
    // Per column, the field name it was last found by: rows are read with the same names over and over.
    mutable std::vector<QString> foundBy_;
};

class Database
{
public:
    Database(Database &&) = default;
    ~Database() = default;

    TableDef createTableDef(const QString &name) const { return TableDef(name); }
    void appendTableDef(const TableDef &table);
    TableRecordset openTable(const QString &name);
    // Fails once the query gives more than maxRows rows, so that a foreign file cannot fill memory; on a
    // database opened for reading, also once its rows give more text than the file holds or the read takes
    // longer than the engine's read time.
    Snapshot openSnapshot(const QString &query, std::size_t maxRows = std::numeric_limits<std::size_t>::max());
    // Whether the database has a table (not a view, a virtual table or anything else) of that name.
    bool hasTable(const QString &name);
    // Whether every column of the table is stored in its rows: none generated, none hidden.
    bool hasOnlyStoredColumns(const QString &table);

    void beginTrans();
    void commitTrans();
    void close();

    // What a database opened for reading may still take: text (in UTF-16 units) and time.
    struct ReadBudget
    {
        qint64 textUnits;
        std::chrono::steady_clock::time_point deadline;
        std::size_t cellsSinceClock = 0;
    };

private:
    friend class Workspace;
    Database(DbEngine &engine, QString path, Sqlite::Connection db, FileHandle lock = {},
             std::unique_ptr<ReadBudget> budget = {});
    void execute(const char *sql);
    Sqlite::Statement prepare(const QString &sql);
    void bindText(sqlite3_stmt *statement, int parameter, const QString &text);
    void spend(const Cell &cell);

    DbEngine &engine_;
    QString path_;
    // Held from creation to close, so that a save running elsewhere can tell the file is being written.
    FileHandle lock_;
    std::unique_ptr<ReadBudget> budget_;
    // Declared last, so that it is closed before the lock and the budget it uses go.
    Sqlite::Connection db_;
};

class Workspace
{
public:
    // A new, empty database, held locked until it is closed; fails when a file of that name exists.
    Database createDatabase(const QString &path);
    // An existing database, read into memory, so that the file and its folder stay exactly as they were,
    // and guarded against whatever the file may hold. Only regular files up to MaxFileBytes are read.
    Database openDatabase(const QString &path);

private:
    friend class DbEngine;
    explicit Workspace(DbEngine &engine)
        : engine_(engine)
    {}
    DbEngine &engine_;
};

class DbEngine
{
public:
    DbEngine();
    DbEngine(const DbEngine &) = delete;
    DbEngine &operator=(const DbEngine &) = delete;

    // The largest file read as a database: more than the longest listing the program writes (every node
    // holding a text of the longest length, three bytes a unit).
    static constexpr qint64 MaxFileBytes = qint64(512) << 20;
    // How long the engine may work on one database opened for reading.
    static constexpr std::chrono::milliseconds ReadTime{5000};

    Workspace &workspace(int index);

    // The program that reads Jet databases for the engine, installed beside the main program.
    const QString &jetReader() const { return jetReader_; }
    void setJetReader(const QString &program) { jetReader_ = program; }

    // For trying failures: the engine call with that number from now on fails as the engine fails with
    // that SQLite result code (0: no call fails). A disk error by default; SQLITE_CANTOPEN (14) is what a
    // folder or file without permission gives, which root cannot be made to meet.
    static constexpr int diskErrorResult = 10;
    void failAtCall(int call, int result = diskErrorResult);
    // Calls since the last failAtCall.
    int callCount() const { return calls_; }
    // Counts one engine call on the database at path, failing it if told to.
    void call(const QString &path = {});
    // For trying failures: the engine refuses the safety settings of a database opened for reading, as an
    // engine without them would.
    void refuseSafetySettings(bool refuse) { refuseSettings_ = refuse; }
    bool refusesSafetySettings() const { return refuseSettings_; }

private:
    Workspace workspace_{*this};
    QString jetReader_;
    int calls_ = 0;
    int failAt_ = 0;
    int failResult_ = diskErrorResult;
    bool refuseSettings_ = false;
};
