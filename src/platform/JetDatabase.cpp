#include "platform/JetDatabase.h"

#include "platform/ChildProcess.h"
#include "platform/JetFrames.h"
#include "platform/NumberedError.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <numeric>

namespace {
// Generous for a listing of the largest tree, far below what a runaway libmdb reaches.
const ChildProcess::Limits readerLimits{256u << 20, 3, std::chrono::seconds(5), qsizetype(64) << 20};

// The order SQLite gives mixed values: empty first, then numbers, texts and bytes.
int valueClass(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
    case QMetaType::Double:
        return 1;
    case QMetaType::QString:
        return 2;
    default:
        return 3;
    }
}

bool lessThan(const QVariant &a, const QVariant &b)
{
    const int ca = valueClass(a);
    const int cb = valueClass(b);
    if (ca != cb)
        return ca < cb;
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}
} // namespace

bool JetDatabase::isJetFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(0x15);
    static const QByteArray signature = QByteArrayLiteral("\x00\x01\x00\x00Standard Jet DB");
    return head.size() == 0x15 && head.startsWith(signature) && (head[0x14] == 0 || head[0x14] == 1);
}

JetDatabase JetDatabase::open(DbEngine &engine, const QString &path, const QStringList &tables, std::size_t maxRows)
{
    engine.call();
    JetDatabase db(engine, path);
    const ChildProcess::Result result =
        ChildProcess::run(engine.jetReader(), QStringList{path, QString::number(maxRows)} + tables, readerLimits);
    if (result.outcome != ChildProcess::Result::Outcome::Exited || result.code != 0)
        throw databaseDamaged(path);
    db.parse(result.output, maxRows);
    return db;
}

void JetDatabase::parse(const QByteArray &output, std::size_t maxRows)
{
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
        const bool value = kind == JetFrames::Null || kind == JetFrames::Integer || kind == JetFrames::Real ||
                           kind == JetFrames::Text || kind == JetFrames::Bytes;
        if (value != (valuesDue > 0))
            break;
        switch (kind) {
        case JetFrames::Table:
            table = &tables_[QString::fromUtf8(payload, size).toLower()];
            rows = 0;
            continue;
        case JetFrames::Missing:
            table = nullptr;
            continue;
        case JetFrames::Column:
            if (!table || rows > 0)
                break;
            table->columns.push_back(QString::fromUtf8(payload, size));
            continue;
        case JetFrames::Row:
            if (!table || table->columns.empty())
                break;
            if (++rows > maxRows)
                throw tooManyRows(maxRows);
            valuesDue = table->columns.size();
            continue;
        case JetFrames::Null:
            table->cells.emplace_back();
            --valuesDue;
            continue;
        case JetFrames::Integer:
            if (size != sizeof(qint64))
                break;
            table->cells.emplace_back(QVariant::fromValue(qFromLittleEndian<qint64>(payload)));
            --valuesDue;
            continue;
        case JetFrames::Real: {
            bool ok = false;
            const double number = QByteArrayView(payload, size).toDouble(&ok);
            if (!ok)
                break;
            table->cells.emplace_back(number);
            --valuesDue;
            continue;
        }
        case JetFrames::Text:
            table->cells.emplace_back(QString::fromUtf8(payload, size));
            --valuesDue;
            continue;
        case JetFrames::Bytes:
            table->cells.emplace_back(QByteArray(payload, size));
            --valuesDue;
            continue;
        case JetFrames::End:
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
    TableRows &rows = *found;
    const auto key = std::find_if(rows.columns.begin(), rows.columns.end(),
                                  [&](const QString &name) { return name.compare(orderBy, Qt::CaseInsensitive) == 0; });
    if (key == rows.columns.end())
        throw fieldNotFound(orderBy);
    const std::size_t width = rows.columns.size();
    const std::size_t keyColumn = static_cast<std::size_t>(key - rows.columns.begin());
    std::vector<std::size_t> order(rows.cells.size() / width);
    std::iota(order.begin(), order.end(), 0);
    auto keyOf = [&](std::size_t row) -> const QVariant & { return rows.cells[row * width + keyColumn]; };
    // The usual key column holds whole numbers only, which sort without going through QVariant.
    const bool numbers = std::all_of(order.begin(), order.end(),
                                     [&](std::size_t row) { return keyOf(row).typeId() == QMetaType::LongLong; });
    if (numbers) {
        std::vector<qint64> keys(order.size());
        for (std::size_t row : order)
            keys[row] = keyOf(row).toLongLong();
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return lessThan(keyOf(a), keyOf(b)); });
    }
    std::vector<QVariant> cells;
    cells.reserve(rows.cells.size());
    for (std::size_t row : order) {
        const auto first = rows.cells.begin() + static_cast<std::ptrdiff_t>(row * width);
        cells.insert(cells.end(), std::make_move_iterator(first),
                     std::make_move_iterator(first + static_cast<std::ptrdiff_t>(width)));
    }
    Snapshot snapshot(engine_, std::move(rows.columns), std::move(cells));
    tables_.erase(found);
    return snapshot;
}

void JetDatabase::close()
{
    engine_.call();
    tables_.clear();
}
