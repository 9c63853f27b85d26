#include "files/JetListingReader.h"

#include "files/FileHandle.h"
#include "files/JetFrames.h"
#include "files/JetReaderProcess.h"
#include "files/ListingErrors.h"
#include "files/ListingRules.h"
#include "model/NodeCollection.h"
#include "model/TextLimit.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ListingRules;

namespace {
bool isValue(char kind)
{
    return kind == JetFrames::Null || kind == JetFrames::Integer || kind == JetFrames::Real ||
           kind == JetFrames::Text || kind == JetFrames::Bytes;
}

// Longer names than this are no table's or column's the program asks for: they are passed over unread.
constexpr quint32 longestName = 256;
// A text of more UTF-8 bytes than this is longer than any the program keeps; only its start is read, which
// is already too long.
constexpr quint32 longestText = 3 * (MaxTextLength + 1);
// No reader writes the decimal text of a real number anywhere near this long.
constexpr quint32 longestReal = 1024;

// The reader's output, parsed frame by frame as it comes: only the tables and the columns asked for are kept,
// each table at most once and at most maxRows rows; every other frame is checked for its place and passed over
// without being kept, so that what the output costs is what is kept of it.
class FrameStream
{
public:
    FrameStream(const QStringList &tables, const QStringList &columns, std::size_t maxRows)
        : wantedTables_(tables)
        , wantedColumns_(columns)
        , maxRows_(maxRows)
    {}
    // False at the first frame that does not belong where it is.
    bool take(QByteArrayView bytes);
    // True when the output ended with its End frame and nothing after it.
    bool ended() const { return ended_ && !inFrame_ && headerHave_ == 0; }
    QHash<QString, JetListingReader::Table> tables;

private:
    bool begin();
    bool end();
    bool endValue();
    bool isWantedColumn() const { return table_ && nextWanted_ < wanted_.size() && wanted_[nextWanted_] == column_; }

    const QStringList wantedTables_;
    const QStringList wantedColumns_;
    const std::size_t maxRows_;
    char header_[JetFrames::headerSize] = {};
    unsigned headerHave_ = 0;
    bool inFrame_ = false;
    char kind_ = 0;
    quint32 size_ = 0;
    quint32 left_ = 0;
    quint32 keep_ = 0;
    QByteArray payload_;
    bool ended_ = false;

    // The table being read, when it is one that is kept, with its columns and rows so far.
    JetListingReader::Table *table_ = nullptr;
    bool inTable_ = false;
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
    // The places of the kept columns among the table's, in order, and the value due next in the row.
    std::vector<std::size_t> wanted_;
    std::size_t column_ = 0;
    std::size_t nextWanted_ = 0;
    std::size_t valuesDue_ = 0;
};

bool FrameStream::take(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        if (ended_)
            return false;
        if (inFrame_) {
            const auto piece = static_cast<quint32>(std::min<qsizetype>(left_, bytes.size()));
            if (const quint32 kept = static_cast<quint32>(payload_.size()); kept < keep_)
                payload_.append(bytes.first(std::min(piece, keep_ - kept)));
            bytes = bytes.sliced(piece);
            left_ -= piece;
            if (left_ == 0) {
                inFrame_ = false;
                if (!end())
                    return false;
            }
            continue;
        }
        const auto piece = std::min<qsizetype>(JetFrames::headerSize - headerHave_, bytes.size());
        std::copy_n(bytes.data(), piece, header_ + headerHave_);
        headerHave_ += static_cast<unsigned>(piece);
        bytes = bytes.sliced(piece);
        if (headerHave_ < JetFrames::headerSize)
            continue;
        headerHave_ = 0;
        kind_ = header_[0];
        size_ = left_ = qFromLittleEndian<quint32>(header_ + 1);
        payload_.clear();
        if (!begin())
            return false;
        inFrame_ = left_ > 0;
        if (!inFrame_ && !end())
            return false;
    }
    return true;
}

// Decides, from the frame's kind and size, whether it belongs here and how much of it is kept.
bool FrameStream::begin()
{
    if (kind_ != JetFrames::End && isValue(kind_) != (valuesDue_ > 0))
        return false;
    keep_ = 0;
    switch (kind_) {
    case JetFrames::Table:
    case JetFrames::Missing:
    case JetFrames::Column:
        keep_ = std::min(size_, longestName + 1);
        break;
    case JetFrames::Integer:
        if (size_ != sizeof(qint64))
            return false;
        keep_ = isWantedColumn() ? size_ : 0;
        break;
    case JetFrames::Real:
        if (size_ > longestReal)
            return false;
        keep_ = isWantedColumn() ? size_ : 0;
        break;
    case JetFrames::Text:
        keep_ = isWantedColumn() ? std::min(size_, longestText) : 0;
        break;
    default:
        break;
    }
    if (keep_ > 0)
        payload_.reserve(keep_);
    return true;
}

bool FrameStream::end()
{
    switch (kind_) {
    case JetFrames::End:
        ended_ = true;
        return valuesDue_ == 0;
    case JetFrames::Table: {
        const QString name = payload_.size() > qsizetype(longestName) ? QString() : QString::fromUtf8(payload_);
        table_ = nullptr;
        inTable_ = true;
        columns_ = rows_ = 0;
        wanted_.clear();
        if (!name.isEmpty() && wantedTables_.contains(name, Qt::CaseInsensitive)) {
            // A reader writes each table once: a second one would get round the rows' limit.
            if (tables.contains(name.toLower()))
                return false;
            table_ = &tables[name.toLower()];
        }
        return true;
    }
    case JetFrames::Missing:
        table_ = nullptr;
        inTable_ = false;
        return true;
    case JetFrames::Column:
        if (!inTable_ || rows_ > 0)
            return false;
        if (table_ && payload_.size() <= qsizetype(longestName)) {
            const QString name = QString::fromUtf8(payload_);
            if (wantedColumns_.isEmpty() || wantedColumns_.contains(name, Qt::CaseInsensitive)) {
                wanted_.push_back(columns_);
                table_->columns.push_back(name);
            }
        }
        ++columns_;
        return true;
    case JetFrames::Row:
        if (!inTable_ || columns_ == 0)
            return false;
        if (++rows_ > maxRows_)
            throw ListingErrors::tooManyRows(maxRows_);
        valuesDue_ = columns_;
        column_ = nextWanted_ = 0;
        return true;
    default:
        return isValue(kind_) && endValue();
    }
}

bool FrameStream::endValue()
{
    if (isWantedColumn()) {
        std::vector<JetListingReader::Cell> &cells = table_->cells;
        switch (kind_) {
        case JetFrames::Integer:
            cells.emplace_back(qFromLittleEndian<qint64>(payload_.constData()));
            break;
        case JetFrames::Real: {
            bool ok = false;
            const double number = payload_.toDouble(&ok);
            if (!ok)
                return false;
            cells.emplace_back(number);
            break;
        }
        case JetFrames::Text:
            cells.emplace_back(std::in_place_type<QString>, QString::fromUtf8(payload_));
            break;
        case JetFrames::Bytes:
            // Bytes are no value a listing holds: what they are tells all.
            cells.emplace_back(std::in_place_type<QByteArray>);
            break;
        default:
            cells.emplace_back();
            break;
        }
        ++nextWanted_;
    }
    ++column_;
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
    return file.isOpen() && isJetFile(file.get());
}

bool isJetFile(int fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QByteArray head(0x15, '\0');
    // Read where it lies, leaving the descriptor's place as it was for whoever reads on.
    const ssize_t got = ::pread(fd, head.data(), static_cast<size_t>(head.size()), 0);
    head.truncate(std::max<ssize_t>(got, 0));
    static const QByteArray signature = QByteArrayLiteral("\x00\x01\x00\x00Standard Jet DB");
    return head.size() == 0x15 && head.startsWith(signature) && (head[0x14] == 0 || head[0x14] == 1);
}

QHash<QString, Table> readTables(const QString &reader, const QString &path, const QStringList &tables,
                                 std::size_t maxRows, std::stop_token stop, const QStringList &columns)
{
    FrameStream frames(tables, columns, maxRows);
    JetReaderProcess::read(
        reader, path, QStringList{QString::number(maxRows)} + tables,
        [&frames](QByteArrayView piece) { return frames.take(piece); }, std::move(stop));
    if (!frames.ended())
        throw ListingErrors::databaseDamaged(path);
    return std::move(frames.tables);
}

std::optional<ListingRows> read(const QString &reader, const QString &path, std::stop_token stop)
{
    const QHash<QString, Table> tables =
        readTables(reader, path, {categoryTable, itemTable}, static_cast<std::size_t>(NodeCollection::MaxCount),
                   std::move(stop), {keyField, catField, descField, markerField});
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
