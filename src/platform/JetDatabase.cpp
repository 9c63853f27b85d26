/*
 * Turns the output of a child reader process into tables held in memory and hands them out as
 * snapshots. The output is one run of frames, each a kind byte, a little-endian 32-bit size and
 * that many bytes of payload. Table and Column frames describe a table, then each Row frame is
 * followed by one value frame per column. Tables are keyed by lower-cased name, and openSnapshot
 * moves a table out, so hasTable has to be asked before it.
 */
#include "platform/JetDatabase.h"

#include "platform/FileHandle.h"
#include "platform/JetFrames.h"
#include "platform/JetReaderProcess.h"
#include "platform/NumberedError.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool JetDatabase::isJetFile(const QString &path)
{
    // Opened without blocking and read only if regular: a named pipe or a device is no Jet file, and the
    // open that follows gives its message at once.
    const FileHandle file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status = {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The signature fills bytes 0 to 18 and the last byte wanted, 0x14, tells the two accepted
    // formats apart, so 21 bytes are enough.
    QByteArray head(0x15, '\0');
    const ssize_t got = ::read(file.get(), head.data(), static_cast<size_t>(head.size()));
    // A failed read gives -1, which becomes an empty head; the size test below then answers before
    // head[0x14] is touched.
    head.truncate(std::max<ssize_t>(got, 0));
    static const QByteArray signature = QByteArrayLiteral("\x00\x01\x00\x00Standard Jet DB");
    return head.size() == 0x15 && head.startsWith(signature) && (head[0x14] == 0 || head[0x14] == 1);
}

JetDatabase JetDatabase::open(DbEngine &engine, const QString &path, const QStringList &tables, std::size_t maxRows)
{
    // Counted before the child starts, so a failure set with failAtCall strikes without running
    // the reader.
    engine.call();
    JetDatabase db(engine, path);
    db.parse(JetReaderProcess::read(engine.jetReader(), path, QStringList{QString::number(maxRows)} + tables), maxRows);
    return db;
}

namespace {
bool isValue(char kind)
{
    return kind == JetFrames::Null || kind == JetFrames::Integer || kind == JetFrames::Real ||
           kind == JetFrames::Text || kind == JetFrames::Bytes;
}

// The values the output gives after each Table frame, counted from the frame headers alone, so that each
// table's cells are allocated once; the frames themselves are checked as they are read.
std::vector<std::size_t> valuesPerTable(const QByteArray &output)
{
    std::vector<std::size_t> counts;
    for (qsizetype at = 0; at + JetFrames::headerSize <= output.size();) {
        const char kind = output[at];
        const quint32 size = qFromLittleEndian<quint32>(output.constData() + at + 1);
        at += JetFrames::headerSize;
        // A size that runs past the end stops the count. parse stops at the same frame, so it
        // never meets a Table frame that has no entry here.
        if (size > static_cast<quint32>(output.size() - at))
            break;
        at += size;
        if (kind == JetFrames::Table)
            counts.push_back(0);
        else if (isValue(kind) && !counts.empty())
            ++counts.back();
    }
    return counts;
}
} // namespace

void JetDatabase::parse(const QByteArray &output, std::size_t maxRows)
{
    const std::vector<std::size_t> values = valuesPerTable(output);
    std::size_t tablesSeen = 0;
    std::size_t valuesAhead = 0;
    TableRows *table = nullptr;
    std::size_t rows = 0;
    std::size_t valuesDue = 0;
    qsizetype at = 0;
    while (at + JetFrames::headerSize <= output.size()) {
        const char kind = output[at];
        const quint32 size = qFromLittleEndian<quint32>(output.constData() + at + 1);
        at += JetFrames::headerSize;
        if (size > static_cast<quint32>(output.size() - at))
            break;
        const char *payload = output.constData() + at;
        at += size;
        // Values may come exactly while a row is owed some. With two columns, a Row frame sets
        // valuesDue to 2, the next two frames must be values and the one after must not be. Since
        // Row demands a table with columns, the value cases below can use table without testing
        // it.
        if (isValue(kind) != (valuesDue > 0))
            break;
        // In this switch, continue accepts the frame, while break reaches the break after the
        // switch and so ends in databaseDamaged.
        switch (kind) {
        case JetFrames::Table:
            // Adding to the hash may move its entries, so this pointer holds only until the next
            // Table frame, which sets it anew.
            table = &tables_[QString::fromUtf8(payload, size).toLower()];
            valuesAhead = values[tablesSeen++];
            rows = 0;
            continue;
        case JetFrames::Missing:
            // No entry is made, so hasTable answers false; a Column or Row frame coming next is
            // taken as damage.
            table = nullptr;
            continue;
        case JetFrames::Column:
            // Columns are fixed once the first row has begun, because cells are stored without
            // gaps and found by the row's width.
            if (!table || rows > 0)
                break;
            table->columns.push_back(QString::fromUtf8(payload, size));
            continue;
        case JetFrames::Row:
            if (!table || table->columns.empty())
                break;
            // Exactly maxRows rows pass; one more is reported as too many rows, not as damage.
            if (++rows > maxRows)
                throw tooManyRows(maxRows);
            // Room for the table's values at once, no more than the rows it may have can hold.
            if (rows == 1)
                table->cells.reserve(table->cells.size() + std::min(valuesAhead, maxRows * table->columns.size()));
            valuesDue = table->columns.size();
            continue;
        case JetFrames::Null:
            table->cells.emplace_back();
            --valuesDue;
            continue;
        case JetFrames::Integer:
            if (size != sizeof(qint64))
                break;
            table->cells.emplace_back(qFromLittleEndian<qint64>(payload));
            --valuesDue;
            continue;
        case JetFrames::Real: {
            bool ok = false;
            // A real number travels as text, unlike an integer, which is eight raw bytes.
            const double number = QByteArrayView(payload, size).toDouble(&ok);
            if (!ok)
                break;
            table->cells.emplace_back(number);
            --valuesDue;
            continue;
        }
        case JetFrames::Text:
            table->cells.emplace_back(std::in_place_type<QString>, QString::fromUtf8(payload, size));
            --valuesDue;
            continue;
        case JetFrames::Bytes:
            table->cells.emplace_back(std::in_place_type<QByteArray>, payload, size);
            --valuesDue;
            continue;
        case JetFrames::End:
            // The End frame must be the last thing in the output. Bytes after it, or output that
            // stops without it, count as damage, so a reader cut short is not taken for a shorter
            // table.
            if (at == output.size())
                return;
            break;
        default:
            break;
        }
        break;
    }
    throw databaseDamaged(path_);
}

bool JetDatabase::hasTable(const QString &name) const
{
    engine_.call();
    return tables_.contains(name.toLower());
}

Snapshot JetDatabase::openSnapshot(const QString &table, const QString &orderBy)
{
    engine_.call();
    const auto found = tables_.find(table.toLower());
    if (found == tables_.end())
        throw tableNotFound(table);
    // The cells are moved to avoid a second copy of a large table, and the emptied entry is
    // erased, so that asking again gives tableNotFound and not an empty snapshot.
    Snapshot snapshot(engine_, std::move(found->columns), std::move(found->cells));
    tables_.erase(found);
    snapshot.sortBy(orderBy);
    return snapshot;
}

void JetDatabase::close()
{
    engine_.call();
    tables_.clear();
}
