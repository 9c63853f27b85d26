#pragma once

#include <QString>
#include <QVariant>

#include <limits>
#include <memory>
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
    std::vector<QVariant> values_;
    bool editing_ = false;
};

// The rows of a query, read in full when it is opened, positioned on the first row.
class Snapshot
{
public:
    bool eof() const { return row_ >= rowCount_; }
    void moveNext();
    QVariant value(const QString &field) const;
    // True is any non-zero number; empty, text and anything else is False.
    bool booleanValue(const QString &field) const;
    qint16 integerValue(const QString &field) const;
    // Empty for a missing value; numbers read as their decimal text.
    QString textValue(const QString &field) const;
    void close();

private:
    friend class Database;
    friend class JetDatabase;
    Snapshot(DbEngine &engine, std::vector<QString> columns, std::vector<QVariant> cells);
    std::size_t column(const QString &field) const;

    DbEngine &engine_;
    std::vector<QString> columns_;
    // Row after row, each as wide as columns_.
    std::vector<QVariant> cells_;
    std::size_t rowCount_ = 0;
    std::size_t row_ = 0;
};

class Database
{
public:
    Database(Database &&) = default;
    ~Database() = default;

    TableDef createTableDef(const QString &name) const { return TableDef(name); }
    void appendTableDef(const TableDef &table);
    TableRecordset openTable(const QString &name);
    // Fails once the query gives more than maxRows rows, so that a foreign file cannot fill memory.
    Snapshot openSnapshot(const QString &query, std::size_t maxRows = std::numeric_limits<std::size_t>::max());
    // Whether the database has a table (not a view or anything else) of that name.
    bool hasTable(const QString &name);

    void beginTrans();
    void commitTrans();
    void close();

private:
    friend class Workspace;
    Database(DbEngine &engine, QString path, Sqlite::Connection db);
    void execute(const char *sql);
    Sqlite::Statement prepare(const QString &sql);

    DbEngine &engine_;
    QString path_;
    Sqlite::Connection db_;
};

class Workspace
{
public:
    // A new, empty database; fails when a file of that name exists.
    Database createDatabase(const QString &path);
    // An existing database, opened read-only and guarded against whatever the file may hold.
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

private:
    Workspace workspace_{*this};
    QString jetReader_;
    int calls_ = 0;
    int failAt_ = 0;
    int failResult_ = diskErrorResult;
};
