#include "files/SqliteListingWriter.h"

#include "files/FileHandle.h"
#include "files/ListingErrors.h"
#include "files/SqliteApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One prepared INSERT, its texts encoded into a buffer of its own that stays as it is until the next row: a
// listing of many rows is written without a copy per text.
class RowInsert
{
public:
    RowInsert(const SqliteApi &api, sqlite3 *db, const QString &path, const char *sql);
    void add(const ListingRow &row, bool withMarker);

private:
    void check(int rc) const { Sqlite::check(api_, db_, rc, path_); }

    const SqliteApi &api_;
    sqlite3 *db_;
    const QString &path_;
    Sqlite::Statement insert_;
    QByteArray utf8_;
};

RowInsert::RowInsert(const SqliteApi &api, sqlite3 *db, const QString &path, const char *sql)
    : api_(api)
    , db_(db)
    , path_(path)
    , insert_(api, nullptr)
{
    sqlite3_stmt *raw = nullptr;
    const int rc = api.prepare_v2(db, sql, -1, &raw, nullptr);
    insert_ = Sqlite::Statement(api, raw);
    check(rc);
}

void RowInsert::add(const ListingRow &row, bool withMarker)
{
    sqlite3_stmt *insert = insert_.get();
    int parameter = 1;
    // The marker: True, stored as -1.
    if (withMarker)
        check(api_.bind_int(insert, parameter++, -1));
    check(api_.bind_int(insert, parameter++, row.number));
    QStringEncoder encoder(QStringEncoder::Utf8);
    utf8_.resize(encoder.requiredSpace(row.text.size()));
    const char *end = encoder.appendToBuffer(utf8_.data(), row.text);
    check(api_.bind_text64(insert, parameter, utf8_.constData(), static_cast<sqlite3_uint64>(end - utf8_.constData()),
                           SQLITE_STATIC, SQLITE_UTF8));
    check(api_.step(insert));
    check(api_.reset(insert));
}

// A file of that name made by this save, or the refusal said as the person should hear it.
FileHandle createNew(const QString &path)
{
    FileHandle file(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.isOpen())
        return file;
    if (errno == EEXIST)
        throw NumberedError(ErrorNumber::AlreadyExists, QStringLiteral("Database '%1' already exists.").arg(path));
    // A new file is refused by its folder, whatever the file it replaces allows.
    if (errno == EACCES || errno == EPERM)
        throw NumberedError(ErrorNumber::CannotOpen,
                            QStringLiteral("The folder '%1' cannot be written to. You may need permission to "
                                           "write in it.")
                                .arg(QFileInfo(path).absolutePath()));
    throw ListingErrors::fileSystemError(path, errno);
}

// Made without a name in its folder and locked before it is given one, so that no other save's clean-up ever
// finds it unlocked. Not open where that fails for any reason (a file system without unnamed files, no /proc, a
// folder that refuses it): making the file by its name then works or says why it cannot.
FileHandle createUnnamedLocked(const QString &path)
{
    FileHandle file(
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_FOLLOW) != 0)
        return {};
    return file;
}

// A clean-up locks a temporary only to remove it, so its lock is gone within moments.
void lockOnceFree(const FileHandle &file, const QString &path)
{
    constexpr int waits = 200;
    for (int wait = 0; ::flock(file.get(), LOCK_EX | LOCK_NB) != 0; ++wait) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || wait == waits)
            throw ListingErrors::fileSystemError(path, errno);
        ::usleep(1000);
    }
}

// Whether the name still leads to the file that was opened, or a clean-up took that file away first.
bool stillNamed(const FileHandle &file, const QString &path)
{
    struct stat opened
    {};
    struct stat named
    {};
    return ::fstat(file.get(), &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Made here, at once and only if new, and locked before anyone else can take it. Where the file must be named
// before it is locked, another save's clean-up may take it in between; it is made again then.
FileHandle createLocked(const QString &path)
{
    if (FileHandle unnamed = createUnnamedLocked(path); unnamed.isOpen())
        return unnamed;
    constexpr int tries = 5;
    for (int attempt = 1;; ++attempt) {
        FileHandle file = createNew(path);
        lockOnceFree(file, path);
        if (stillNamed(file, path))
            return file;
        if (attempt == tries)
            throw ListingErrors::fileSystemError(path, EBUSY);
    }
}
// The engine refuses a path that passes through a link, so it is given the folder where the link leads; the
// file itself is new, made here, and never a link.
QByteArray pathWithoutLinks(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return QFile::encodeName(folder.isEmpty() ? path : QDir(folder).filePath(file.fileName()));
}
} // namespace

namespace SqliteListingWriter {
FileHandle write(const SqliteApi &api, const QString &path, const ListingRows &rows)
{
    FileHandle lock = createLocked(path);
    sqlite3 *raw = nullptr;
    const int rc = api.open_v2(pathWithoutLinks(path).constData(), &raw,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    Sqlite::Connection db(api, raw);
    const auto check = [&](int result) { Sqlite::check(api, db.get(), result, path); };
    check(rc);
    // The file is new and replaces nothing until it is complete, so its journal can stay in memory; the
    // commit still goes to disk before the file is put in place.
    check(api.exec(raw,
                   "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=FULL; BEGIN;"
                   "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                   "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);",
                   nullptr, nullptr, nullptr));
    {
        RowInsert categories(api, raw, path, "INSERT INTO Category VALUES (?1, ?2, ?3)");
        categories.add({rows.titleKey, rows.title}, true);
        for (const ListingRow &category : rows.categories)
            categories.add(category, true);
        RowInsert items(api, raw, path, "INSERT INTO Item VALUES (?1, ?2)");
        for (const ListingRow &item : rows.items)
            items.add(item, false);
    }
    check(api.exec(raw, "COMMIT", nullptr, nullptr, nullptr));
    check(db.close());
    return lock;
}
} // namespace SqliteListingWriter
