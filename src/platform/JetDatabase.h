#pragma once

#include "platform/DbEngine.h"

#include <QHash>
#include <QString>
#include <QStringList>

// A Jet database (the Windows program's listing files), read only, through the Jet reader program in a
// child process: libmdb is not safe on damaged files, so nothing of it runs in the window's process.
// Whatever goes wrong in the child arrives as a numbered error (platform/JetReaderProcess.h).
class JetDatabase
{
public:
    // Whether the file starts as a Jet 3 or Jet 4 database does.
    static bool isJetFile(const QString &path);

    // Reads the named tables in full, at most maxRows rows each (more fail as the engine's Overflow).
    static JetDatabase open(DbEngine &engine, const QString &path, const QStringList &tables, std::size_t maxRows);

    bool hasTable(const QString &name) const;
    // The table's rows ordered by one of its columns; rows of equal value keep their stored order.
    // The rows move into the snapshot: each table is taken once.
    Snapshot openSnapshot(const QString &table, const QString &orderBy);
    void close();

private:
    struct TableRows
    {
        std::vector<QString> columns;
        std::vector<Cell> cells;
    };
    JetDatabase(DbEngine &engine, QString path)
        : engine_(engine)
        , path_(std::move(path))
    {}
    void parse(const QByteArray &output, std::size_t maxRows);

    DbEngine &engine_;
    QString path_;
    QHash<QString, TableRows> tables_;
};
