// sorvix-jet-reader MAXROWS TABLE... < FILE: prints the named tables of the Jet database on standard
// input as frames (files/JetFrames.h), at most MAXROWS + 1 rows each. libmdb is not hardened against
// damaged files, so the program runs in a child process of its own, in the sandbox and with the limits of
// whoever starts it: it opens nothing, and reads the file from the descriptor it is given.
#include "files/JetFrames.h"

// mdbtools.h includes glib inside its extern "C" block, which glib's C++ parts do not survive.
#include <glib.h>
#include <mdbtools.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {
// Frames are gathered here and written in large pieces: a listing gives a hundred thousand of them.
class Output
{
public:
    void append(const void *bytes, std::size_t size)
    {
        if (size == 0)
            return;
        if (size > sizeof buffer_ - used_) {
            flush();
            if (size > sizeof buffer_) {
                std::fwrite(bytes, 1, size, stdout);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes, size);
        used_ += size;
    }
    void flush()
    {
        std::fwrite(buffer_, 1, used_, stdout);
        used_ = 0;
    }

private:
    char buffer_[1 << 16];
    std::size_t used_ = 0;
};
Output output;

void frame(JetFrames::Kind kind, std::string_view payload = {})
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    const unsigned char header[JetFrames::headerSize] = {
        static_cast<unsigned char>(kind), static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
        static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
    output.append(header, sizeof header);
    output.append(payload.data(), payload.size());
}

void integerFrame(long long value)
{
    char bytes[8];
    const auto bits = static_cast<unsigned long long>(value);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(bits >> (8 * i));
    frame(JetFrames::Integer, std::string_view(bytes, sizeof bytes));
}

struct CloseHandle
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct FreeTable
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

// Whole numbers and short texts are taken straight from the row on its page, decoded by libmdb's own
// text conversion; everything else goes through libmdb's bound column text.
bool readsFromPage(const MdbColumn *column)
{
    return column->col_type == MDB_BYTE || column->col_type == MDB_INT || column->col_type == MDB_LONGINT ||
           column->col_type == MDB_TEXT;
}

// Jet 4 keeps a text of characters below 256 in a compressed form, one byte each, behind this mark.
constexpr std::string_view compressedMark("\xff\xfe", 2);

// Whether libmdb's text conversion gives back every ASCII character unchanged, as it does for the code pages
// listings are written in: then a text of those characters alone is taken as it is, without the conversion.
bool keepsAscii(MdbHandle *mdb)
{
    std::string ascii;
    for (char c = 1; c < 0x7f; ++c)
        ascii.push_back(c);
    const std::string stored = (IS_JET3(mdb) ? std::string() : std::string(compressedMark)) + ascii;
    std::vector<char> converted(2 * stored.size());
    const int size = mdb_unicode2ascii(mdb, stored.data(), stored.size(), converted.data(), converted.size());
#if MDBTOOLS_H_HAVE_ICONV_H
    // A code page with shift states must not carry one from the trial into the first real text.
    iconv(mdb->iconv_in, nullptr, nullptr, nullptr, nullptr);
#endif
    return std::string_view(converted.data(), static_cast<std::size_t>(std::max(size, 0))) == ascii;
}
bool asciiKept = false;

// The text as it is, when it holds ASCII characters alone and the conversion keeps them; empty otherwise.
std::string_view asciiText(const MdbHandle *mdb, const unsigned char *value, std::size_t size)
{
    const std::string_view stored(reinterpret_cast<const char *>(value), size);
    const std::string_view text = IS_JET3(mdb) || !stored.starts_with(compressedMark) ? stored : stored.substr(2);
    if (!asciiKept || (!IS_JET3(mdb) && text.size() == size))
        return {};
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c < 0x7f; });
    return ascii ? text : std::string_view();
}

// One value as the engine of the listing files would hand it over: whole numbers as integers,
// Booleans as -1 and 0, texts as text and long binary data as bytes.
void valueFrame(MdbHandle *mdb, const MdbColumn *column, const char *bound, std::vector<char> &text)
{
    const unsigned char *value = mdb->pg_buf + column->cur_value_start;
    const bool null = column->cur_value_len == 0;
    switch (column->col_type) {
    case MDB_BOOL:
        integerFrame(std::strcmp(bound, mdb->boolean_true_value) == 0 ? -1 : 0);
        return;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        if (null || column->cur_value_len != column->col_size || column->cur_value_start < 0 ||
            column->cur_value_start + column->cur_value_len > mdb->fmt->pg_size)
            frame(JetFrames::Null);
        else if (column->col_type == MDB_BYTE)
            integerFrame(value[0]);
        else if (column->col_type == MDB_INT)
            integerFrame(static_cast<std::int16_t>(mdb_get_int16(mdb->pg_buf, column->cur_value_start)));
        else
            integerFrame(static_cast<std::int32_t>(mdb_get_int32(mdb->pg_buf, column->cur_value_start)));
        return;
    case MDB_TEXT: {
        // A damaged row can give a negative length as well as one past its page.
        if (null || column->cur_value_start < 0 || column->cur_value_len < 0 ||
            column->cur_value_start + column->cur_value_len > mdb->fmt->pg_size) {
            frame(JetFrames::Text);
            return;
        }
        const auto length = static_cast<std::size_t>(column->cur_value_len);
        if (const std::string_view ascii = length < text.size() ? asciiText(mdb, value, length) : std::string_view();
            !ascii.empty()) {
            frame(JetFrames::Text, ascii);
            return;
        }
        const int size =
            mdb_unicode2ascii(mdb, reinterpret_cast<const char *>(value), length, text.data(), text.size());
        frame(JetFrames::Text, std::string_view(text.data(), static_cast<std::size_t>(std::max(size, 0))));
        return;
    }
    case MDB_FLOAT:
    case MDB_DOUBLE:
        if (null)
            frame(JetFrames::Null);
        else
            frame(JetFrames::Real, bound);
        return;
    case MDB_BINARY:
    case MDB_OLE:
        frame(JetFrames::Bytes, bound);
        return;
    default:
        frame(JetFrames::Text, bound);
        return;
    }
}

MdbCatalogEntry *tableEntry(MdbHandle *mdb, const char *name)
{
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && g_ascii_strcasecmp(entry->object_name, name) == 0)
            return entry;
    }
    return nullptr;
}

// False when the catalog names the table but its definition cannot be read: the file is damaged.
bool printTable(MdbHandle *mdb, const char *name, unsigned long maxRows)
{
    MdbCatalogEntry *entry = tableEntry(mdb, name);
    if (!entry) {
        frame(JetFrames::Missing, name);
        return true;
    }
    const std::unique_ptr<MdbTableDef, FreeTable> table(mdb_read_table(entry));
    if (!table)
        return false;
    // Columns that cannot be read leave the table without any.
    if (!mdb_read_columns(table.get()))
        return false;
    frame(JetFrames::Table, name);
    mdb_rewind_table(table.get());
    std::vector<std::vector<char>> bound(table->num_cols, std::vector<char>(mdb->bind_size + 1, '\0'));
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
        frame(JetFrames::Column, column->name);
        if (!readsFromPage(column))
            mdb_bind_column(table.get(), static_cast<int>(i + 1), bound[i].data(), nullptr);
    }
    // A text of 255 characters takes up to 3 bytes each in UTF-8.
    std::vector<char> text(4 * 256);
    unsigned long rows = 0;
    for (; rows <= maxRows && mdb_fetch_row(table.get()); ++rows) {
        frame(JetFrames::Row);
        for (unsigned i = 0; i < table->num_cols; ++i)
            valueFrame(mdb, static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i)), bound[i].data(),
                       text);
    }
    // A table keeps its own count of rows: pages that give back more or fewer are damaged ones.
    return rows > maxRows || rows == table->num_rows;
}

// The whole file, read from the descriptor: libmdb reads it from memory, so the reader opens no file.
std::optional<std::vector<char>> readFile(int descriptor)
{
    const off_t size = ::lseek(descriptor, 0, SEEK_END);
    // One byte more than its size, so that the read that finds the end needs no room of its own.
    std::vector<char> bytes(size > 0 ? static_cast<std::size_t>(size) + 1 : 1 << 16);
    if (size > 0 && ::lseek(descriptor, 0, SEEK_SET) != 0)
        return std::nullopt;
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(2 * bytes.size());
        const ssize_t got = ::read(descriptor, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::optional<std::vector<char>> file = readFile(STDIN_FILENO);
    if (!file || file->empty())
        return 1;
    const std::unique_ptr<MdbHandle, CloseHandle> mdb(mdb_open_buffer(file->data(), file->size(), MDB_NOFLAGS));
    // Every Jet database lists at least its own system tables; an empty catalog is an unreadable one. A
    // file is a whole number of pages: one cut off or padded is damaged.
    if (!mdb || file->size() % static_cast<std::size_t>(mdb->fmt->pg_size) != 0 ||
        !mdb_read_catalog(mdb.get(), MDB_TABLE) || mdb->num_catalog == 0)
        return 1;
    mdb_set_boolean_fmt_numbers(mdb.get());
    asciiKept = keepsAscii(mdb.get());
    const unsigned long maxRows = std::strtoul(argv[1], nullptr, 10);
    for (int i = 2; i < argc; ++i) {
        if (!printTable(mdb.get(), argv[i], maxRows))
            return 1;
    }
    frame(JetFrames::End);
    output.flush();
    return std::ferror(stdout) ? 1 : 0;
}
