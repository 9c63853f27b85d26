/*
 * Builds a Jet 3 database in memory from the rows of a listing, as a sequence of 2048-byte pages
 * whose position in the file is their page number. jet3 describes the tables, reserves the first
 * pages, packs the encoded rows into data pages and only then writes usage maps and table
 * definitions, because those must name pages that are not known earlier. Text that code page 1252
 * cannot hold and a table too long for its usage map end the work with an exception.
 */
#include "support/JetListingWriter.h"

#include "jetreader/JetHeader.h"

#include <QtEndian>

#include <algorithm>
#include <stdexcept>
#include <variant>

namespace JetListingWriter {
namespace {
constexpr int pageSize = 2048;
constexpr int dataHeaderSize = 10;
// 128 bytes are 1024 bits, one for each page a map can cover.
constexpr int mapBitmapSize = 128;
constexpr quint8 typeBoolean = 0x01;
constexpr quint8 typeInteger = 0x03;
constexpr quint8 typeLong = 0x04;
constexpr quint8 typeText = 0x0a;
constexpr quint8 typeLongBinary = 0x0b;

// Overwrites two bytes in place, low byte first; the array must already reach past at + 1.
void put16(QByteArray &bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray &bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Code page 1252 is Latin-1 except for 0x80 to 0x9F; the five bytes it leaves undefined are never written.
QByteArray cp1252(const QString &text)
{
    // The entry at index i is the character of byte 0x80 + i, and 0 marks an undefined byte.
    // U+0160 stands at index 10 and so becomes 0x8A.
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += static_cast<char>(u);
            continue;
        }
        const auto *found = std::find(std::begin(high), std::end(high), u);
        if (u == 0 || found == std::end(high))
            throw std::invalid_argument("text outside code page 1252");
        bytes += static_cast<char>(0x80 + (found - std::begin(high)));
    }
    return bytes;
}

using Value = std::variant<std::monostate, bool, qint32, QByteArray>;

// fixedOffset counts from the byte after a row's column count; varIndex counts the variable
// columns alone.
struct Column
{
    QByteArray name;
    quint8 type;
    quint16 size = 0;
    quint16 fixedOffset = 0;
    quint16 varIndex = 0;
    // A Boolean counts as fixed but takes no bytes in a row: its value is its bit in the null
    // mask.
    bool fixed() const { return type != typeText && type != typeLongBinary; }
};

// Each row needs one value per column, in column order. The page numbers are filled in while the
// file is laid out and must be complete before the definition is written.
struct Table
{
    QByteArray name;
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    bool system = false;
    int tdefPage = 0;
    std::vector<int> dataPages;
};

Table makeTable(const char *name, std::vector<std::pair<const char *, quint8>> columns)
{
    Table table{name, {}, {}, false, 0, {}};
    quint16 fixedEnd = 0;
    quint16 vars = 0;
    for (const auto &[columnName, type] : columns) {
        Column column{columnName, type};
        column.size = type == typeText ? 255 : type == typeLong ? 4 : type == typeInteger ? 2 : 1;
        if (type == typeLongBinary)
            column.size = 0;
        if (!column.fixed()) {
            column.varIndex = vars++;
        } else if (type != typeBoolean) {
            // Fixed columns are packed without gaps. In the catalog Id gets 0, ParentId 4, Type 8
            // and Flags 10, with Name skipped in between.
            column.fixedOffset = fixedEnd;
            fixedEnd = static_cast<quint16>(fixedEnd + column.size);
        }
        table.columns.push_back(column);
    }
    return table;
}

// One row: column count, fixed columns, variable columns, then from the end backwards the null mask,
// the variable column count, the jump table and the offsets of the variable columns and of their end.
QByteArray encodeRow(const Table &table, const std::vector<Value> &row)
{
    // Example: the Category row (true, 2, "Fruit") becomes 03, 02 00, the five letters, then 08 03
    // for the end and start of the text, 01 for one variable column and 07 for the mask, 12 bytes
    // in all.
    const int count = static_cast<int>(table.columns.size());
    QByteArray bytes(1, static_cast<char>(count));
    int fixedSize = 0;
    for (const Column &column : table.columns) {
        if (column.fixed() && column.type != typeBoolean)
            fixedSize = std::max(fixedSize, column.fixedOffset + column.size);
    }
    // Zero-filled at full width, so a null column keeps its place and those after it stay at their
    // offsets.
    QByteArray fixed(fixedSize, '\0');
    QByteArray mask((count + 7) / 8, '\0');
    std::vector<int> offsets;
    QByteArray variable;
    for (int i = 0; i < count; ++i) {
        const Column &column = table.columns[i];
        const Value &value = row[i];
        bool present = !std::holds_alternative<std::monostate>(value);
        // False and null both leave the bit clear, so they are stored alike.
        if (column.type == typeBoolean) {
            present = present && std::get<bool>(value);
        } else if (column.fixed() && present) {
            const auto number = static_cast<quint32>(std::get<qint32>(value));
            for (int b = 0; b < column.size; ++b)
                fixed[column.fixedOffset + b] = static_cast<char>(number >> (8 * b));
        } else if (!column.fixed()) {
            // A null text still gets an offset, equal to where the next one starts; only the mask
            // tells it from an empty text.
            offsets.push_back(1 + fixedSize + static_cast<int>(variable.size()));
            if (present)
                variable += std::get<QByteArray>(value);
        }
        if (present)
            mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
    }
    bytes += fixed;
    bytes += variable;
    const int end = static_cast<int>(bytes.size());
    offsets.push_back(end);

    // Offsets are single bytes; the jump table names the first entry past each 256-byte boundary,
    // with a dummy entry when the row's own length reaches one boundary further than its data.
    std::vector<quint8> jumps;
    // Example: an item text of 255 characters starts at 3 and ends at 258. The first offset past
    // 256 is entry 1, so the jump table is a single 1.
    for (int boundary = 256; boundary <= end; boundary += 256) {
        const auto first = std::find_if(offsets.begin(), offsets.end(), [&](int o) { return o >= boundary; });
        jumps.push_back(static_cast<quint8>(first - offsets.begin()));
    }
    const int base = end + static_cast<int>(offsets.size()) + 1 + static_cast<int>(mask.size());
    // Example: with a text of 250 characters the data ends at 253 and no jump is needed, but base
    // is 257, and 256 / 256 exceeds the zero jumps, so the dummy is added.
    if ((base + static_cast<int>(jumps.size()) - 1) / 256 > static_cast<int>(jumps.size()))
        jumps.push_back(0xff);
    // Only the low byte is kept, 258 as 2; the jump table supplies the rest.
    for (auto o = offsets.rbegin(); o != offsets.rend(); ++o)
        bytes += static_cast<char>(*o & 0xff);
    for (auto j = jumps.rbegin(); j != jumps.rend(); ++j)
        bytes += static_cast<char>(*j);
    // The last offset is the end of the data, not a column, hence one less.
    bytes += static_cast<char>(offsets.size() - 1);
    bytes += mask;
    return bytes;
}

// A page of rows stored from the end of the page towards its header, each found through the offset table.
class RowPage
{
public:
    // The owner is the page number of the table's definition, or 0 for the page that holds the
    // usage maps.
    RowPage(quint32 owner)
        : page_(pageSize, '\0')
    {
        page_[0] = 0x01;
        page_[1] = 0x01;
        put32(page_, 4, owner);
    }

    // Counts the two-byte offset entry the new row will need as well. add does not check, so ask
    // here first when a page may fill up.
    bool fits(const QByteArray &row) const { return dataHeaderSize + 2 * (rows_ + 1) + row.size() <= top_; }

    int add(const QByteArray &row)
    {
        top_ -= static_cast<int>(row.size());
        std::copy(row.begin(), row.end(), page_.begin() + top_);
        put16(page_, dataHeaderSize + 2 * rows_, static_cast<quint16>(top_));
        // Returns the row's number on this page, which a pointer to a usage map needs.
        return rows_++;
    }

    QByteArray finished()
    {
        // The free space lies between the end of the offset table and the lowest row, so this is
        // right only after the last add.
        put16(page_, 2, static_cast<quint16>(top_ - dataHeaderSize - 2 * rows_));
        put16(page_, 8, static_cast<quint16>(rows_));
        return page_;
    }

private:
    QByteArray page_;
    int rows_ = 0;
    int top_ = pageSize;
};

// Sets one bit per page, counted from the first page in the list, which must therefore be the
// lowest. Pages 5 and 6 give start 5 and a first bitmap byte of 0x03. An empty list gives a map of
// zeros.
QByteArray usageMap(const std::vector<int> &pages)
{
    const int start = pages.empty() ? 0 : pages.front();
    QByteArray map(5 + mapBitmapSize, '\0');
    put32(map, 1, static_cast<quint32>(start));
    for (int page : pages) {
        const int bit = page - start;
        if (bit >= mapBitmapSize * 8)
            throw std::length_error("table too large for one usage map");
        map[5 + bit / 8] = static_cast<char>(map[5 + bit / 8] | (1 << (bit % 8)));
    }
    return map;
}

// Puts the whole definition on one page: counts and map pointers, 18 bytes for each column, then
// the names. usedPages and freePages are pointers to maps, not page numbers.
QByteArray tableDefinition(const Table &table, quint32 usedPages, quint32 freePages)
{
    QByteArray page(pageSize, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    page[2] = 'V';
    page[3] = 'C';
    const auto count = static_cast<quint16>(table.columns.size());
    const auto vars = static_cast<quint16>(
        std::count_if(table.columns.begin(), table.columns.end(), [](const Column &c) { return !c.fixed(); }));
    put32(page, 12, static_cast<quint32>(table.rows.size()));
    page[20] = static_cast<char>(table.system ? 0x53 : 0x4e);
    put16(page, 21, count);
    put16(page, 23, vars);
    put16(page, 25, count);
    put32(page, 35, usedPages);
    put32(page, 39, freePages);
    int at = 43;
    for (quint16 i = 0; i < count; ++i, at += 18) {
        const Column &column = table.columns[i];
        page[at] = static_cast<char>(column.type);
        put16(page, at + 1, i);
        put16(page, at + 3, column.varIndex);
        put16(page, at + 5, i);
        if (column.type == typeText) {
            put16(page, at + 9, 0x0409);
            put16(page, at + 11, 1252);
        }
        // The low bit marks a fixed column; the other is set for both kinds.
        page[at + 13] = static_cast<char>(column.fixed() ? 0x03 : 0x02);
        put16(page, at + 14, column.fixedOffset);
        put16(page, at + 16, column.size);
    }
    for (const Column &column : table.columns) {
        // Names follow all the column entries in the same order, each after a byte with its
        // length. For Category's three columns they begin at 43 + 3 * 18 = 97.
        page[at++] = static_cast<char>(column.name.size());
        std::copy(column.name.begin(), column.name.end(), page.begin() + at);
        at += static_cast<int>(column.name.size());
    }
    put16(page, at, 0xffff);
    // The stored length leaves out the page's first eight bytes and includes the two of the end
    // mark.
    put32(page, 8, static_cast<quint32>(at + 2 - 8));
    return page;
}

QByteArray headerPage()
{
    QByteArray page(pageSize, '\0');
    page[1] = 0x01;
    const QByteArray engine("Standard Jet DB");
    std::copy(engine.begin(), engine.end(), page.begin() + 4);
    page[0x14] = 0x00; // Jet 3
    put16(page, 0x3a, 0x0409);
    put16(page, 0x3c, 1252);
    // Covers bytes 0x18 to 0x95, so the language and code page above must be in place before it
    // runs. The engine name and version lie ahead of that range and stay readable.
    cipherJetHeader(reinterpret_cast<unsigned char *>(page.data()) + 0x18, 126);
    return page;
}
} // namespace

QByteArray jet3(const Listing &listing)
{
    Table catalog = makeTable("MSysObjects", {{"Id", typeLong},
                                              {"ParentId", typeLong},
                                              {"Name", typeText},
                                              {"Type", typeInteger},
                                              {"Flags", typeLong},
                                              {"LvProp", typeLongBinary}});
    catalog.system = true;
    catalog.tdefPage = 2;
    std::vector<Table> tables;
    // This reference is good only until the item table is added, which may move the vector's
    // contents; the category rows are therefore filled first.
    Table &category = tables.emplace_back(
        makeTable("Category", {{"SX_Valid_Table", typeBoolean}, {"Key", typeInteger}, {"Desc", typeText}}));
    for (const CategoryRow &row : listing.categories) {
        category.rows.push_back(
            {row.marker ? Value(*row.marker) : Value(), Value(qint32(row.key)), Value(cp1252(row.desc))});
    }
    if (listing.withItemTable) {
        Table &item = tables.emplace_back(makeTable("Item", {{"Cat", typeInteger}, {"Desc", typeText}}));
        for (const ItemRow &row : listing.items)
            item.rows.push_back({Value(qint32(row.cat)), Value(cp1252(row.desc))});
    }
    // Page 0 the header, 1 the usage maps, 2 the catalog's definition, then each table's definition.
    int next = 3;
    for (Table &table : tables) {
        table.tdefPage = next++;
        // A table's Id in the catalog is the page of its definition, so pages are numbered before
        // the catalog's rows are written.
        catalog.rows.push_back({Value(qint32(table.tdefPage)), Value(qint32(0x0F000001)), Value(table.name),
                                Value(qint32(1)), Value(qint32(0)), Value()});
    }

    // Reserves the header, map and definition pages, to be filled last. Data pages are appended
    // behind them, from page 5 when there is an item table and from 4 when there is none.
    std::vector<QByteArray> pages(next);
    // Each table is written out completely before the next, which keeps its pages consecutive and
    // in ascending order, as usageMap needs.
    auto writeRows = [&](Table &table) {
        std::optional<RowPage> page;
        auto flush = [&] {
            if (page) {
                table.dataPages.push_back(static_cast<int>(pages.size()));
                pages.push_back(page->finished());
                page.reset();
            }
        };
        for (const auto &row : table.rows) {
            const QByteArray bytes = encodeRow(table, row);
            if (page && !page->fits(bytes))
                flush();
            // A page is opened only for a row, so an empty table gets no data page and an empty
            // map.
            if (!page)
                page.emplace(static_cast<quint32>(table.tdefPage));
            page->add(bytes);
        }
        flush();
    };
    writeRows(catalog);
    for (Table &table : tables)
        writeRows(table);

    // At most six maps of 133 bytes go on this page, so add needs no check for room.
    RowPage maps(0);
    auto defineTable = [&](const Table &table) {
        const int used = maps.add(usageMap(table.dataPages));
        const int free = maps.add(usageMap({}));
        // A map pointer holds the page in its upper bytes and the row in its lowest. The maps are
        // on page 1, so the catalog gets 0x100 and 0x101, and Category 0x102 and 0x103.
        pages[table.tdefPage] =
            tableDefinition(table, (1u << 8) | static_cast<quint32>(used), (1u << 8) | static_cast<quint32>(free));
    };
    defineTable(catalog);
    for (const Table &table : tables)
        defineTable(table);
    pages[0] = headerPage();
    pages[1] = maps.finished();

    QByteArray file;
    for (const QByteArray &page : pages)
        file += page;
    return file;
}

// Key 1 is the title, the categories count up from 2, and items go round them in turn: with two
// categories, three items get 2, 3 and 2. Keys have 16 bits, so categories must not exceed 32,766.
Listing generated(int categories, int items)
{
    Listing listing;
    listing.categories.push_back({true, 1, QStringLiteral("My List")});
    for (int i = 0; i < categories; ++i)
        listing.categories.push_back({true, static_cast<qint16>(i + 2), QStringLiteral("Category %1").arg(i + 1)});
    // The maximum avoids a division by zero: without categories every item gets key 2, which no
    // category row has.
    for (int i = 0; i < items; ++i)
        listing.items.push_back(
            {static_cast<qint16>(2 + i % std::max(categories, 1)), QStringLiteral("Item %1").arg(i + 1)});
    return listing;
}
} // namespace JetListingWriter
