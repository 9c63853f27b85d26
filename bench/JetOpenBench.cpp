// Opening a Jet listing of 32,767 nodes with the shown window's Open, through the reader program in its
// child process, against reading the same two tables with plain libmdb calls in this process, in the same run.
// Timed as the window measure times its open rows, from the Open dialog's button to the settled window, each open
// from a new listing; the measure itself has no row for Jet listings.
#include "support/JetListingWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include "BenchWindow.h"
#include "Paired.h"

#include <glib.h>
#include <mdbtools.h>

#include <stdexcept>

namespace {
void readWithPlainLibmdb(const QString &path)
{
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
        throw std::runtime_error("libmdb cannot read the listing");
    std::size_t bytes = 0;
    for (const char *name : {"Category", "Item"}) {
        MdbTableDef *table = mdb_read_table_by_name(mdb, const_cast<gchar *>(name), MDB_TABLE);
        if (!table)
            throw std::runtime_error("libmdb cannot read a table");
        mdb_read_columns(table);
        mdb_rewind_table(table);
        std::vector<std::vector<char>> bound(table->num_cols, std::vector<char>(mdb->bind_size + 1));
        for (unsigned i = 0; i < table->num_cols; ++i)
            mdb_bind_column(table, static_cast<int>(i + 1), bound[i].data(), nullptr);
        while (mdb_fetch_row(table))
            bytes += std::strlen(bound[table->num_cols - 1].data());
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    benchmark::DoNotOptimize(bytes);
}

void openJetListing(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("windows.MDB"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(JetListingWriter::jet3(JetListingWriter::generated(1000, NodeCollection::MaxCount - 1001))) < 0)
        throw std::runtime_error("cannot write the listing");
    file.close();

    BenchWindow window;
    // The reader as built, not beside the benchmark program where the window looks for it.
    window.desktop.listingFiles().setJetReader(QStringLiteral(SORVIX_JET_READER));
    window.desktop.chooseInDialog(path);
    Paired::compareTimedWithin(
        state, [&] { return window.secondsOfOpen(); }, [&] { readWithPlainLibmdb(path); });
    state.counters["goal"] = 1.5;
    state.counters["nodes"] = window.state.tvListing.count();
    if (window.desktop.messagesShown() > 0 || window.state.tvListing.count() != NodeCollection::MaxCount)
        state.SkipWithError("the listing did not open");
}
BENCHMARK(openJetListing)->Iterations(30)->Unit(benchmark::kMillisecond);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
