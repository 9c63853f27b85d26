#include "files/JetListingReader.h"

#include "files/FileHandle.h"
#include "files/JetFrames.h"
#include "files/JetReaderProcess.h"
#include "files/ListingErrors.h"
#include "model/NodeCollection.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ListingRules;

namespace {
// The reader program's frames for the file, read in its sandbox.
QByteArray runReader(const QString &reader, const QString &path, const QStringList &tables, std::size_t maxRows,
                     std::stop_token stop)
{
    return JetReaderProcess::read(reader, path, QStringList{QString::number(maxRows)} + tables, std::move(stop));
}

bool isValue(char kind)
{
    return kind == JetFrames::Null || kind == JetFrames::Integer || kind == JetFrames::Real ||
           kind == JetFrames::Text || kind == JetFrames::Bytes;
}

// The frames as they come, each checked as it is read; false at the first that does not belong where it is.
class FrameParser
{
public:
    FrameParser(const QByteArray &output, std::size_t maxRows)
        : output_(output)
        , maxRows_(maxRows)
    {}
    // True when the output ended with its End frame and nothing after it.
    bool parse();
    QHash<QString, JetListingReader::Table> tables;

private:
    bool take(char kind, const char *payload, quint32 size);
    bool takeValue(char kind, const char *payload, quint32 size);

    const QByteArray &output_;
    std::size_t maxRows_;
    qsizetype at_ = 0;
    JetListingReader::Table *table_ = nullptr;
    std::size_t rows_ = 0;
    std::size_t valuesDue_ = 0;
};

bool FrameParser::parse()
{
    while (at_ + JetFrames::headerSize <= output_.size()) {
        const char kind = output_[at_];
        const quint32 size = qFromLittleEndian<quint32>(output_.constData() + at_ + 1);
        at_ += JetFrames::headerSize;
        if (size > static_cast<quint32>(output_.size() - at_))
            return false;
        const char *payload = output_.constData() + at_;
        at_ += size;
        if (kind == JetFrames::End)
            return valuesDue_ == 0 && at_ == output_.size();
        if (isValue(kind) != (valuesDue_ > 0) || !take(kind, payload, size))
            return false;
    }
    return false;
}

bool FrameParser::take(char kind, const char *payload, quint32 size)
{
    switch (kind) {
    case JetFrames::Table:
        table_ = &tables[QString::fromUtf8(payload, size).toLower()];
        rows_ = 0;
        return true;
    case JetFrames::Missing:
        table_ = nullptr;
        return true;
    case JetFrames::Column:
        if (!table_ || rows_ > 0)
            return false;
        table_->columns.push_back(QString::fromUtf8(payload, size));
        return true;
    case JetFrames::Row:
        if (!table_ || table_->columns.empty())
            return false;
        if (++rows_ > maxRows_)
            throw ListingErrors::tooManyRows(maxRows_);
        // Room for the table's values at once: no more than the rest of the output has frames for, nor than the
        // rows it may have can hold.
        if (rows_ == 1)
            table_->cells.reserve(std::min(static_cast<std::size_t>(output_.size() - at_) / JetFrames::headerSize,
                                           maxRows_ * table_->columns.size()));
        valuesDue_ = table_->columns.size();
        return true;
    default:
        return isValue(kind) && takeValue(kind, payload, size);
    }
}

bool FrameParser::takeValue(char kind, const char *payload, quint32 size)
{
    std::vector<JetListingReader::Cell> &cells = table_->cells;
    switch (kind) {
    case JetFrames::Integer:
        if (size != sizeof(qint64))
            return false;
        cells.emplace_back(qFromLittleEndian<qint64>(payload));
        break;
    case JetFrames::Real: {
        bool ok = false;
        const double number = QByteArrayView(payload, size).toDouble(&ok);
        if (!ok)
            return false;
        cells.emplace_back(number);
        break;
    }
    case JetFrames::Text:
        cells.emplace_back(std::in_place_type<QString>, QString::fromUtf8(payload, size));
        break;
    case JetFrames::Bytes:
        cells.emplace_back(std::in_place_type<QByteArray>, payload, size);
        break;
    default:
        cells.emplace_back();
        break;
    }
    --valuesDue_;
    return true;
}

// A table's column by name, without regard to case, as in SQL.
std::size_t columnOf(const JetListingReader::Table &table, const QString &field)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw ListingErrors::fieldNotFound(field);
}

// The cells of one table read as a listing's rows: a Key or Cat and a Desc, and for categories the marker.
struct ListingColumns
{
    const JetListingReader::Table &table;
    std::size_t number;
    std::size_t desc;
    std::size_t width = table.columns.size();

    std::size_t rowCount() const { return width ? table.cells.size() / width : 0; }
    const JetListingReader::Cell &cell(std::size_t row, std::size_t column) const
    {
        return table.cells[row * width + column];
    }
    qint16 numberOf(std::size_t row, const QString &field) const
    {
        const auto *stored = std::get_if<qint64>(&cell(row, number));
        if (!stored)
            throw ListingErrors::typeMismatch(field);
        return nodeNumber(*stored);
    }
    QString textOf(std::size_t row) const
    {
        const JetListingReader::Cell &stored = cell(row, desc);
        if (const auto *text = std::get_if<QString>(&stored))
            return checkedText(*text);
        if (const auto *whole = std::get_if<qint64>(&stored))
            return QString::number(*whole);
        if (const auto *real = std::get_if<double>(&stored))
            return textOfNumber(*real);
        if (std::holds_alternative<QByteArray>(stored))
            throw ListingErrors::typeMismatch(descField);
        return {};
    }
    std::vector<ListingRow> rows(const QString &field) const
    {
        std::vector<ListingRow> read;
        read.reserve(rowCount());
        for (std::size_t row = 0; row < rowCount(); ++row)
            read.push_back({numberOf(row, field), textOf(row)});
        return read;
    }
};

bool isMarked(const JetListingReader::Cell &marker)
{
    if (const auto *whole = std::get_if<qint64>(&marker))
        return *whole != 0;
    const auto *real = std::get_if<double>(&marker);
    return real && *real != 0;
}
} // namespace

namespace JetListingReader {
bool isJetFile(const QString &path)
{
    // Opened without blocking and read only if regular: a named pipe or a device is no Jet file, and the
    // open that follows gives its message at once.
    const FileHandle file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status = {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QByteArray head(0x15, '\0');
    const ssize_t got = ::read(file.get(), head.data(), static_cast<size_t>(head.size()));
    head.truncate(std::max<ssize_t>(got, 0));
    static const QByteArray signature = QByteArrayLiteral("\x00\x01\x00\x00Standard Jet DB");
    return head.size() == 0x15 && head.startsWith(signature) && (head[0x14] == 0 || head[0x14] == 1);
}

QHash<QString, Table> readTables(const QString &reader, const QString &path, const QStringList &tables,
                                 std::size_t maxRows, std::stop_token stop)
{
    const QByteArray output = runReader(reader, path, tables, maxRows, std::move(stop));
    FrameParser parser(output, maxRows);
    if (!parser.parse())
        throw ListingErrors::databaseDamaged(path);
    return std::move(parser.tables);
}

std::optional<ListingRows> read(const QString &reader, const QString &path, std::stop_token stop)
{
    const QHash<QString, Table> tables = readTables(
        reader, path, {categoryTable, itemTable}, static_cast<std::size_t>(NodeCollection::MaxCount), std::move(stop));
    for (const QString &name : {categoryTable, itemTable}) {
        if (!tables.contains(name.toLower()))
            throw ListingErrors::tableNotFound(name);
    }
    const Table &categoryCells = tables[categoryTable.toLower()];
    const ListingColumns categories{categoryCells, columnOf(categoryCells, keyField),
                                    columnOf(categoryCells, descField)};
    const std::size_t marker = columnOf(categoryCells, markerField);
    const Table &itemCells = tables[itemTable.toLower()];
    const ListingColumns items{itemCells, columnOf(itemCells, catField), columnOf(itemCells, descField)};

    // The first row by Key is the first of the lowest Key, in the order the file holds the rows.
    if (categories.rowCount() == 0)
        throw ListingErrors::noCurrentRecord();
    std::size_t first = 0;
    for (std::size_t row = 1; row < categories.rowCount(); ++row) {
        if (categories.numberOf(row, keyField) < categories.numberOf(first, keyField))
            first = row;
    }
    if (!isMarked(categories.cell(first, marker)))
        return std::nullopt;
    ListingRows rows;
    rows.titleKey = categories.numberOf(first, keyField);
    rows.title = categories.textOf(first);
    // The file holds its rows in no order: categories are put in Key order, as the first row is.
    rows.categories = categories.rows(keyField);
    sortByNumber(rows.categories);
    rows.categories.erase(rows.categories.begin());
    rows.items = items.rows(catField);
    return rows;
}
} // namespace JetListingReader
