#include "platform/DbEngine.h"

#include "platform/NumberedError.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <limits>

namespace Sqlite {
void CloseConnection::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

void FinalizeStatement::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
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

namespace {
QString quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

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
    return "TEXT";
}

// What the engine says about a failure, in the numbers the listing commands know.
NumberedError engineError(sqlite3 *db, int rc, const QString &path)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    static const QString noSuchTable = QStringLiteral("no such table: ");
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return NumberedError(ErrorNumber::NotADatabase, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    case SQLITE_CORRUPT:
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
        return NumberedError(ErrorNumber::EngineError, QStringLiteral("A text is too long for the database."));
    case SQLITE_ERROR:
        if (message.startsWith(noSuchTable))
            return tableNotFound(message.mid(noSuchTable.size()));
        break;
    default:
        break;
    }
    return NumberedError(ErrorNumber::EngineError, QStringLiteral("Database engine error %1: %2").arg(rc).arg(message));
}

void check(sqlite3 *db, int rc, const QString &path)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw engineError(db, rc, path);
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QByteArray(data, sqlite3_column_bytes(statement, column));
    }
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
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (nameOf(fields[i]) == field)
            return i;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (nameOf(fields[i]).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw fieldNotFound(field);
}

NumberedError typeMismatch(const QString &field)
{
    return NumberedError(ErrorNumber::TypeMismatch, QStringLiteral("Data type mismatch in field '%1'.").arg(field));
}
} // namespace

// --- DbEngine and Workspace

DbEngine::DbEngine() = default;

Workspace &DbEngine::workspace(int index)
{
    if (index != 0)
        throw NumberedError(ErrorNumber::FieldNotFound, QStringLiteral("Item not found in this collection."));
    return workspace_;
}

void DbEngine::failAtCall(int call, int result)
{
    calls_ = 0;
    failAt_ = call;
    failResult_ = result;
}

void DbEngine::call(const QString &path)
{
    if (++calls_ == failAt_)
        throw engineError(nullptr, failResult_, path);
}

Database Workspace::createDatabase(const QString &path)
{
    engine_.call(path);
    if (QFileInfo::exists(path))
        throw NumberedError(ErrorNumber::AlreadyExists, QStringLiteral("Database '%1' already exists.").arg(path));
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    Sqlite::Connection db(raw);
    check(db.get(), rc, path);
    Database database(engine_, path, std::move(db));
    // The file is new and replaces nothing until it is complete, so its journal can stay in memory;
    // the commit still goes to disk before the file is put in place.
    database.execute("PRAGMA journal_mode=MEMORY");
    database.execute("PRAGMA synchronous=FULL");
    return database;
}

Database Workspace::openDatabase(const QString &path)
{
    engine_.call(path);
    const QFileInfo file(path);
    if (!file.exists())
        throw NumberedError(ErrorNumber::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (file.isDir())
        throw engineError(nullptr, SQLITE_CANTOPEN, path);
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Sqlite::Connection db(raw);
    check(db.get(), rc, path);
    // A listing may come from anyone: no schema tricks, no extensions, no writes to it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    return Database(engine_, path, std::move(db));
}

// --- Database

Database::Database(DbEngine &engine, QString path, Sqlite::Connection db)
    : engine_(engine)
    , path_(std::move(path))
    , db_(std::move(db))
{}

void Database::execute(const char *sql)
{
    check(db_.get(), sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr), path_);
}

Sqlite::Statement Database::prepare(const QString &sql)
{
    if (!db_)
        throw NumberedError(ErrorNumber::EngineError, QStringLiteral("The database is closed."));
    sqlite3_stmt *raw = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db_.get(), text.constData(), static_cast<int>(text.size()), &raw, nullptr);
    Sqlite::Statement statement(raw);
    check(db_.get(), rc, path_);
    if (!statement)
        throw NumberedError(ErrorNumber::EngineError, QStringLiteral("Empty query."));
    return statement;
}

void Database::appendTableDef(const TableDef &table)
{
    engine_.call();
    QStringList columns;
    for (const Field &field : table.fields())
        columns << quoted(field.name) + QLatin1Char(' ') + QString::fromLatin1(columnType(field.type));
    Sqlite::Statement create =
        prepare(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name()), columns.join(QStringLiteral(", "))));
    check(db_.get(), sqlite3_step(create.get()), path_);
}

TableRecordset Database::openTable(const QString &name)
{
    engine_.call();
    // The table's own definition names the fields and their types.
    Sqlite::Statement info = prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    const QByteArray tableName = name.toUtf8();
    sqlite3_bind_text(info.get(), 1, tableName.constData(), static_cast<int>(tableName.size()), SQLITE_TRANSIENT);
    TableDef table(name);
    QStringList columns, parameters;
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const QString column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 0)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 1)));
        table.appendField({column, type == QLatin1String("BOOLEAN")    ? FieldType::Boolean
                                   : type == QLatin1String("SMALLINT") ? FieldType::Integer
                                                                       : FieldType::Text});
        columns << quoted(column);
        parameters << QStringLiteral("?%1").arg(columns.size());
    }
    check(db_.get(), rc, path_);
    if (table.fields().empty())
        throw tableNotFound(name);
    Sqlite::Statement insert =
        prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted(name), columns.join(QLatin1Char(',')), parameters.join(QLatin1Char(','))));
    return TableRecordset(engine_, db_.get(), std::move(table), std::move(insert));
}

Snapshot Database::openSnapshot(const QString &query, std::size_t maxRows)
{
    engine_.call();
    Sqlite::Statement statement = prepare(query);
    std::vector<QString> columns;
    for (int i = 0; i < sqlite3_column_count(statement.get()); ++i)
        columns.push_back(QString::fromUtf8(sqlite3_column_name(statement.get(), i)));
    std::vector<QVariant> cells;
    cells.reserve(columns.size() * 1024);
    int rc;
    std::size_t rows = 0;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (++rows > maxRows)
            throw tooManyRows(maxRows);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            cells.push_back(columnValue(statement.get(), i));
    }
    check(db_.get(), rc, path_);
    return Snapshot(engine_, std::move(columns), std::move(cells));
}

bool Database::hasTable(const QString &name)
{
    engine_.call();
    Sqlite::Statement query =
        prepare(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    const QByteArray tableName = name.toUtf8();
    sqlite3_bind_text(query.get(), 1, tableName.constData(), static_cast<int>(tableName.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(query.get());
    check(db_.get(), rc, path_);
    return rc == SQLITE_ROW && sqlite3_column_int(query.get(), 0) > 0;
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

void Database::close()
{
    engine_.call();
    if (!db_)
        return;
    const int rc = sqlite3_close(db_.get());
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

void TableRecordset::addNew()
{
    engine_.call();
    values_.assign(table_.fields().size(), QVariant());
    editing_ = true;
}

void TableRecordset::setValue(const QString &field, const QVariant &value)
{
    engine_.call();
    if (!editing_)
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    const std::size_t i = indexOfField(
        table_.fields(), [](const Field &f) -> const QString & { return f.name; }, field);
    switch (table_.fields()[i].type) {
    case FieldType::Boolean:
        values_[i] = QVariant::fromValue<qint64>(value.toBool() ? -1 : 0);
        return;
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok)
            throw typeMismatch(field);
        if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
            throw overflow();
        values_[i] = QVariant::fromValue<qint64>(number);
        return;
    }
    case FieldType::Text:
        values_[i] = value.toString();
        return;
    }
}

void TableRecordset::update()
{
    engine_.call();
    if (!editing_)
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    sqlite3_stmt *insert = insert_.get();
    sqlite3_reset(insert);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const QVariant &value = values_[i];
        const int parameter = static_cast<int>(i) + 1;
        int rc;
        if (value.isNull()) {
            rc = sqlite3_bind_null(insert, parameter);
        } else if (value.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(insert, parameter, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(insert, parameter, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        check(db_, rc, {});
    }
    check(db_, sqlite3_step(insert), {});
    editing_ = false;
}

void TableRecordset::close()
{
    engine_.call();
    insert_.reset();
}

// --- Snapshot

Snapshot::Snapshot(DbEngine &engine, std::vector<QString> columns, std::vector<QVariant> cells)
    : engine_(engine)
    , columns_(std::move(columns))
    , cells_(std::move(cells))
    , rowCount_(columns_.empty() ? 0 : cells_.size() / columns_.size())
{}

void Snapshot::moveNext()
{
    engine_.call();
    if (eof())
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    ++row_;
}

std::size_t Snapshot::column(const QString &field) const
{
    return indexOfField(
        columns_, [](const QString &name) -> const QString & { return name; }, field);
}

QVariant Snapshot::value(const QString &field) const
{
    engine_.call();
    const std::size_t index = column(field);
    if (eof())
        throw NumberedError(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
    return cells_[row_ * columns_.size() + index];
}

bool Snapshot::booleanValue(const QString &field) const
{
    const QVariant stored = value(field);
    const bool number = stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Double;
    return number && stored.toDouble() != 0;
}

qint16 Snapshot::integerValue(const QString &field) const
{
    const QVariant stored = value(field);
    if (stored.typeId() != QMetaType::LongLong)
        throw typeMismatch(field);
    const qint64 number = stored.toLongLong();
    if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        throw overflow();
    return static_cast<qint16>(number);
}

QString Snapshot::textValue(const QString &field) const
{
    const QVariant stored = value(field);
    if (stored.typeId() == QMetaType::QByteArray)
        throw typeMismatch(field);
    return stored.toString();
}

void Snapshot::close()
{
    engine_.call();
    cells_.clear();
    rowCount_ = 0;
    row_ = 0;
}
