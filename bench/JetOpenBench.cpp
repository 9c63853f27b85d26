// Opening a Jet listing of 32,767 nodes into the shown tree, through the reader program in its child
// process, against reading the same two tables with plain libmdb calls in this process, in the same run.
#include "platform/DbEngine.h"
#include "platform/qt/ListingTreeView.h"
#include "platform/qt/NodeImages.h"
#include "store/ListingFile.h"
#include "support/JetListingWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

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

    DbEngine engine;
    engine.setJetReader(QStringLiteral(SORVIX_JET_READER));
    NodeCollection tree;
    NodeImages images;
    ListingTreeView view(tree, images);
    view.resize(400, 300);
    view.show();
    Paired::compare(
        state,
        [&] {
            const ListingFile::Contents contents = ListingFile::read(engine, path).value();
            tree.replaceAll([&] { ListingFile::rebuild(tree, contents); });
            tree.item(1).ensureVisible();
            QCoreApplication::processEvents();
        },
        [&] { readWithPlainLibmdb(path); });
    state.counters["nodes"] = tree.count();
}
BENCHMARK(openJetListing)->Iterations(30)->Unit(benchmark::kMillisecond);
} // namespace

bool runOwnMode(int, char **)
{
    return false;
}
