/*
 * Checks that listings in the Jet format open, get refused, are saved and can be stopped just as
 * the program's own SQLite listings are. JetListingWriter makes most of the files, and mdb-json
 * confirms that they hold the rows asked for. The other tests send them through the reader program
 * set in SetUp, mostly by way of the same commands a user would give. Dialog answers are queued
 * before a command runs; the tree, the prompts and the files on disk are compared after it. Some
 * tests need the reader's sandbox or the sample files and are skipped without them.
 */
#include "app/Startup.h"
#include "files/JetListingReader.h"
#include "model/NumberedError.h"
#include "store/ListingTreeRows.h"
#include "store/OpenListing.h"
#include "store/SaveListing.h"
#include "support/JetListingWriter.h"
#include "support/ListingFixture.h"
#include "support/Processes.h"
#include "support/SandboxSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <stop_token>

#include <unistd.h>

using JetListingWriter::CategoryRow;
using JetListingWriter::ItemRow;
using JetListing = JetListingWriter::Listing;
using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
const QString samples = QStringLiteral(SORVIX_JET_SAMPLES);
// The placeholder takes the full path, which each test fills in for its own file.
const QString notValid = QStringLiteral("'%1' is not a valid Sorvix database.  Please try again.");

// Starts each test with a small listing and one selected entry already in place, so that a refused
// file can be shown to leave them alone and an opened one to replace them.
class JetListingTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        // Jet files are read by a separate program whose path is fixed at build time; it has to be
        // set before the first read.
        desktop.listingFiles().setJetReader(QStringLiteral(SORVIX_JET_READER));
        Node &fruit = categoryNode(QStringLiteral("Fruit"));
        itemNode(fruit, QStringLiteral("Apple"));
        state.lstSelected.addItem(QStringLiteral("Apple"), 2);
    }

    // Replaces a file of the same name, which the mdb-json test uses to run its cases through one
    // path.
    QString writeJet(const QString &name, const JetListing &listing)
    {
        const QString path = pathOf(name);
        writeBytes(path, JetListingWriter::jet3(listing));
        return path;
    }

    // Queues only the answer to the file dialog. A test that expects a message must queue the
    // answer to it before calling this.
    void open(const QString &path)
    {
        desktop.chooseFile(path);
        openListing(state);
    }

    // What the tree shows: each node's text, picture and parent's number, one line each.
    std::string shown() const
    {
        // Nodes count from 1, so 0 stands for no parent: "Apple|leaf|2" hangs below node 2, and
        // the root ends in 0.
        QStringList nodes;
        for (int i = 1; i <= state.tvListing.count(); ++i) {
            const Node &node = state.tvListing.item(i);
            nodes << QStringLiteral("%1|%2|%3")
                         .arg(node.text(), node.image())
                         .arg(node.parent() ? node.parent()->index() : 0);
        }
        return nodes.join(QLatin1Char('\n')).toStdString();
    }

    void expectUntouched()
    {
        // These are the nodes SetUp made, root included, so a change there has to be repeated
        // here. Save is still disabled because no listing has been opened.
        EXPECT_EQ(shown(), "My List|closed|0\nFruit|closed|1\nApple|leaf|2");
        EXPECT_EQ(state.lstSelected.count(), 1);
        EXPECT_FALSE(enabled(Command::Save));
    }

    // The samples lie beside the project, not in it; a checkout elsewhere runs without them.
    static bool haveSamples() { return QFileInfo::exists(samples); }
};

// Rows chosen so that stored order and tree order differ. The row with the lowest Key, 1, becomes
// the root and the others its categories by Key, so Früchte (3) comes before Brot (7) although it
// is stored after it. Items with Cat 1 hang directly below the root, and Cat 42 names no category
// at all.
JetListing groceries()
{
    JetListing listing;
    listing.categories = {{true, 1, QStringLiteral("Épicerie – €")},
                          {true, 7, QStringLiteral("Brot")},
                          {true, 3, QStringLiteral("Früchte")}};
    listing.items = {{3, QStringLiteral("Pear")},    {7, QStringLiteral("Roggen")}, {3, QStringLiteral("Äpfel")},
                     {1, QStringLiteral("Candles")}, {42, QStringLiteral("Lost")},  {3, QStringLiteral("Banana")},
                     {1, QStringLiteral("Matches")}};
    return listing;
}
} // namespace

// The fixtures are read by a reader that is not ours: mdb-json must see exactly the rows written.
TEST_F(JetListingTest, WrittenListingsReadBackWithMdbJson)
{
    // Keys at both ends of the signed 16-bit range, texts of 255 characters, control characters,
    // and a description that is null. A null QString equals an empty one, so that row compares
    // equal however the missing text is reported.
    JetListing odd;
    odd.categories = {{true, -32768, QString(255, QChar(u'é'))},
                      {false, 32767, QStringLiteral("quote \" apostrophe ' cr \r lf \n tab \t")},
                      {true, 1, QString()}};
    odd.items = {{-32768, QString(255, QLatin1Char('x'))}, {32767, QStringLiteral("ü – €")}};
    const struct
    {
        const char *name;
        JetListing listing;
    } cases[] = {
        {"groceries", groceries()},
        {"long texts, extreme keys and control characters", odd},
        {"300 categories and 2000 items", JetListingWriter::generated(300, 2000)},
        {"empty Category", JetListing{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same name serves each case, so only one file exists at a time.
        const QString path = writeJet(QStringLiteral("check.mdb"), c.listing);
        auto rowsOf = [&](const QString &table) {
            QProcess reader;
            // mdb-json prints one JSON object to a line; the break after the last one leaves an
            // empty part, which is skipped below.
            reader.start(QStringLiteral("mdb-json"), {path, table});
            EXPECT_TRUE(reader.waitForFinished(30000));
            EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
            std::vector<QJsonObject> rows;
            for (const QByteArray &line : reader.readAllStandardOutput().split('\n')) {
                if (!line.isEmpty())
                    rows.push_back(QJsonDocument::fromJson(line).object());
            }
            return rows;
        };
        const std::vector<QJsonObject> categories = rowsOf(QStringLiteral("Category"));
        // The loop indexes both lists by the same number, so a different count must stop the test
        // here.
        ASSERT_EQ(categories.size(), c.listing.categories.size());
        for (std::size_t i = 0; i < categories.size(); ++i) {
            const CategoryRow &row = c.listing.categories[i];
            // An empty marker is expected to read as 0, the same as False: this comparison cannot
            // tell the two apart.
            EXPECT_EQ(categories[i].value(QStringLiteral("SX_Valid_Table")).toInt(),
                      row.marker.value_or(false) ? 1 : 0);
            // Rows are compared position by position, so they must come back in the order in which
            // they were written, not by Key.
            EXPECT_EQ(categories[i].value(QStringLiteral("Key")).toInt(), row.key);
            EXPECT_EQ(categories[i].value(QStringLiteral("Desc")).toString(), row.desc);
        }
        const std::vector<QJsonObject> items = rowsOf(QStringLiteral("Item"));
        ASSERT_EQ(items.size(), c.listing.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].value(QStringLiteral("Cat")).toInt(), c.listing.items[i].cat);
            EXPECT_EQ(items[i].value(QStringLiteral("Desc")).toString(), c.listing.items[i].desc);
        }
    }
}

// Both formats share every step after the file is read: the same rows give the same tree.
TEST_F(JetListingTest, AJetListingOpensAsTheSameListingInOurFormatWould)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const JetListing listing = groceries();
    const QString jet = writeJet(QStringLiteral("groceries.MDB"), listing);
    // SetUp put the entry into the list directly, so the commands have not heard of it until now.
    state.commands.apply(CommandEvent::SelectedEntryAdded);
    open(jet);
    const std::string fromJet = shown();
    // Früchte is node 2 with its three items in stored order, which makes Brot node 6 and gives
    // Roggen the parent 6. The root's own items follow the categories, and Lost, whose category 42
    // does not exist, is kept at the very end below the root.
    EXPECT_EQ(fromJet, "Épicerie – €|closed|0\nFrüchte|closed|1\nPear|leaf|2\nÄpfel|leaf|2\nBanana|leaf|2\n"
                       "Brot|closed|1\nRoggen|leaf|6\nCandles|leaf|1\nMatches|leaf|1\nLost|leaf|1");
    // A category's key in the tree is "UK" followed by its Key in the file, not its position.
    EXPECT_EQ(state.tvListing.item(2).key(), QStringLiteral("UK3"));
    EXPECT_EQ(state.tvListing.item(6).key(), QStringLiteral("UK7"));
    EXPECT_EQ(state.dbName, jet);
    EXPECT_TRUE(state.bSaved);
    EXPECT_TRUE(enabled(Command::Save));
    EXPECT_TRUE(enabled(Command::SaveAs));
    // The entry from SetUp belonged to the listing before, and opening another one empties the
    // list.
    EXPECT_EQ(state.lstSelected.count(), 0);
    EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));

    // Saved in our format and opened again, it is the same tree.
    const QString ours = pathOf(QStringLiteral("ours.MDB"));
    // Written straight through the file layer, which needs no dialog, from the rows taken back out
    // of the tree.
    desktop.listingFiles().write(ours, ListingTreeRows::rowsOf(state.tvListing));
    open(ours);
    EXPECT_EQ(shown(), fromJet);
}

TEST_F(JetListingTest, JetFilesThatAreNoListingGetTheListingMessages)
{
    SKIP_WITHOUT_READER_SANDBOX();
    JetListing markerFalse = groceries();
    // Row 0 has Key 1, the lowest, so its marker is the one that decides.
    markerFalse.categories[0].marker = false;
    JetListing markerEmpty = groceries();
    markerEmpty.categories[0].marker = std::nullopt;
    JetListing noItemTable = groceries();
    noItemTable.withItemTable = false;
    // The first row by Key decides, not the first one stored.
    JetListing markerFalseFirstByKey = groceries();
    // Stored last but first by Key, since -5 is below 1. A reader that took the first stored row
    // would find its marker True and accept the file.
    markerFalseFirstByKey.categories.push_back({false, -5, QStringLiteral("first by Key")});
    const QByteArray good = JetListingWriter::jet3(groceries());
    // The Item table's definition (page 4) keeps its row count at offset 12: one that its pages do not bear
    // out is damage, whichever way it errs.
    auto withItemCount = [&](quint32 rows) {
        // Pages are 2048 bytes, so page 4 starts at 8192 and the count lies at byte 8204, written
        // little-endian whatever the machine. The change is made to a copy, and the good bytes
        // stay as they are for the other cases.
        QByteArray bytes = good;
        qToLittleEndian(rows, bytes.data() + 4 * 2048 + 12);
        return bytes;
    };
    // The listing has seven items, so the counts tried are 8 and 6.
    const auto items = static_cast<quint32>(groceries().items.size());
    const QString damaged = QStringLiteral("Error Number:  3049 - The database '%1' is damaged and cannot be read.");
    // Content that is readable but no listing gets the plain message, while broken structure gets
    // the numbered one. The file sizes matter too: 2048 * 3 + 100 and 100 bytes of padding both
    // leave a last page that is not whole.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
        int code;
    } cases[] = {
        {"marker False", JetListingWriter::jet3(markerFalse), notValid, 64},
        {"marker empty", JetListingWriter::jet3(markerEmpty), notValid, 64},
        {"marker False first by Key", JetListingWriter::jet3(markerFalseFirstByKey), notValid, 64},
        {"no Item table", JetListingWriter::jet3(noItemTable), notValid, 64},
        {"empty Category", JetListingWriter::jet3(JetListing{}),
         QStringLiteral("Error Number:  3021 - No current record."), 48},
        {"header page only", good.left(2048), damaged, 48},
        {"cut in the middle of a page", good.left(2048 * 3 + 100), damaged, 48},
        {"padded past its last page", good + QByteArray(100, '\0'), damaged, 48},
        {"Item counts a row more than it holds", withItemCount(items + 1), damaged, 48},
        {"Item counts a row less than it holds", withItemCount(items - 1), damaged, 48},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A name of its own for each case, so that the path in the message can only come from the
        // file just opened.
        const QString path = pathOf(QStringLiteral("bad%1.MDB").arg(++n));
        writeBytes(path, c.bytes);
        desktop.answerMessage();
        open(path);
        // replace() and not arg(), because the 3021 text has no placeholder: replace() leaves such
        // a text alone, where arg() would warn about a missing one.
        EXPECT_EQ(desktop.prompts().back(), message(QString(c.text).replace(QStringLiteral("%1"), path), c.code));
        // A refused file changes nothing: the tree, the selected entry and the commands stay as
        // SetUp left them.
        expectUntouched();
        // Still empty, because SetUp builds its listing in memory and opens no file.
        EXPECT_TRUE(state.dbName.isEmpty());
    }
}

TEST_F(JetListingTest, TheAccessSamplesAreNoListings)
{
    SKIP_WITHOUT_READER_SANDBOX();
    if (!haveSamples())
        GTEST_SKIP() << "no Jet samples at " << samples.toStdString();
    // Files of both generations, 97 and 2003, so that neither is refused merely for its version.
    for (const char *name : {"testV1997.mdb", "testIndexCodesV1997.mdb", "testUnicodeCompV2003.mdb"}) {
        SCOPED_TRACE(name);
        const QString path = QDir(samples).filePath(QString::fromLatin1(name));
        // Makes sure the refusal below comes from what the file contains and not from its format
        // going unrecognised.
        ASSERT_TRUE(JetListingReader::isJetFile(path));
        desktop.answerMessage();
        open(path);
        // The files are sound databases, so they must get the message for a file that is no
        // listing and not the one for damage.
        EXPECT_EQ(desktop.prompts().back(), message(QString(notValid).arg(path), 64));
        expectUntouched();
    }
}

// Texts come out as the file's code page means them, for Jet 3 and for Jet 4's compressed Unicode.
TEST_F(JetListingTest, TextsAreDecodedAsTheFileMeansThem)
{
    SKIP_WITHOUT_READER_SANDBOX();
    if (!haveSamples())
        GTEST_SKIP() << "no Jet samples at " << samples.toStdString();
    const QString reader = QStringLiteral(SORVIX_JET_READER);
    // Reads one table directly through the reader, without the steps that make a listing of it,
    // and returns its value column by key.
    const auto textsOf = [&](const char *file, const QString &table, const QString &key, const QString &value) {
        // The tables come back under their names in lower case, whatever case was asked for.
        const JetListingReader::Table rows = JetListingReader::readTables(
            reader, QDir(samples).filePath(QString::fromLatin1(file)), {table}, 1000)[table.toLower()];
        const auto column = [&](const QString &name) {
            return static_cast<std::size_t>(std::find(rows.columns.begin(), rows.columns.end(), name) -
                                            rows.columns.begin());
        };
        // The cells are one flat list, row after row, so column c of row r is at r * width + c. A
        // table that was not found has no columns, and the loop tests the width first so that it
        // never divides by zero.
        const std::size_t width = rows.columns.size(), keyAt = column(key), valueAt = column(value);
        QHash<QString, QString> texts;
        for (std::size_t row = 0; width > 0 && row < rows.cells.size() / width; ++row) {
            const auto *text = std::get_if<QString>(&rows.cells[row * width + valueAt]);
            // The key column is text in one sample and a number in the other, so both kinds are
            // tried. A value that is not text is stored as an empty string.
            const auto *name = std::get_if<QString>(&rows.cells[row * width + keyAt]);
            const auto *number = std::get_if<qint64>(&rows.cells[row * width + keyAt]);
            texts.insert(name ? *name : QString::number(number ? *number : -1), text ? *text : QString());
        }
        return texts;
    };
    const QHash<QString, QString> data =
        textsOf("testIndexCodesV1997.mdb", QStringLiteral("Table14"), QStringLiteral("name"), QStringLiteral("data"));
    // One row for each value a byte can have, set between two letters a.
    EXPECT_EQ(data.size(), 256);
    EXPECT_EQ(data.value(QStringLiteral("row65")), QStringLiteral("aAa"));
    // Bytes 128 and 150 are the telling ones: Windows-1252 has the euro sign and the dash there,
    // while Latin-1 has control characters. Byte 233 is é in both.
    EXPECT_EQ(data.value(QStringLiteral("row128")), QStringLiteral("a€a"));
    EXPECT_EQ(data.value(QStringLiteral("row150")), QStringLiteral("a–a"));
    EXPECT_EQ(data.value(QStringLiteral("row233")), QStringLiteral("aéa"));
    EXPECT_EQ(data.value(QStringLiteral("row252")), QStringLiteral("aüa"));

    // A QHash keeps no order, so the texts are looked for anywhere among the values.
    const QStringList texts =
        textsOf("testUnicodeCompV2003.mdb", QStringLiteral("Table"), QStringLiteral("ID"), QStringLiteral("Unicode"))
            .values();
    EXPECT_TRUE(texts.contains(QStringLiteral("ääkkösiä"))) << texts.join(QLatin1Char('|')).toStdString();
    // Cyrillic letters, which no Western code page could have given.
    EXPECT_TRUE(texts.contains(QStringLiteral("Мир"))) << texts.join(QLatin1Char('|')).toStdString();
}

// The Windows program's file is only read: a read-only file opens, and nothing appears beside it.
TEST_F(JetListingTest, OpeningLeavesTheJetFileAsItWas)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const QString path = writeJet(QStringLiteral("old.MDB"), groceries());
    const QByteArray before = bytesOf(path);
    // Opening the file for writing would now fail for an ordinary user. Root is not held back by
    // permissions, so the bytes are compared as well.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    open(path);
    // The root, two categories and seven items.
    EXPECT_EQ(state.tvListing.count(), 10);
    EXPECT_EQ(bytesOf(path), before);
    // No lock file or journal may appear next to it.
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("old.MDB")});
}

// A Windows program's listing is saved through the dialog, which asks before the file becomes one of ours;
// No goes back to the dialog. Once the file is ours, Save writes it at once.
TEST_F(JetListingTest, SaveOfAJetListingShowsTheDialogAndAsksBeforeReplacingIt)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const QString path = writeJet(QStringLiteral("old.MDB"), groceries());
    const QByteArray before = bytesOf(path);
    open(path);
    const auto dialog =
        ScriptedDesktop::Prompt{ScriptedDesktop::PromptKind::SaveFile, QStringLiteral("Sorvix:  Save Listing"), 0, {}};
    const auto replaceQuestion =
        message(QStringLiteral("The file 'old.MDB' already exists.  Do you want to replace the existing file?"), 68);

    // Prompts pile up over the whole test, so the count before Save marks where its own begin.
    std::size_t asked = desktop.prompts().size();
    // Used up in this order: the dialog gets the old path, the question gets No, and the dialog
    // that comes back is cancelled. Without the last answer the second dialog would have none.
    desktop.chooseFile(path);
    desktop.answerMessage(MessageAnswer::No);
    desktop.cancelFile();
    saveListing(state);
    EXPECT_EQ(Prompts(desktop.prompts().begin() + static_cast<std::ptrdiff_t>(asked), desktop.prompts().end()),
              (Prompts{dialog, replaceQuestion, dialog}));
    // After No and Cancel the Jet file must be untouched down to the byte.
    EXPECT_EQ(bytesOf(path), before);

    desktop.chooseFile(path);
    desktop.answerMessage(MessageAnswer::Yes);
    saveListing(state);
    EXPECT_EQ(desktop.prompts().back(), replaceQuestion);
    // The same path now holds a listing in our format, and this is what lets the next Save go
    // without a dialog.
    EXPECT_FALSE(JetListingReader::isJetFile(path));
    const std::string saved = shown();
    // Reading the new file back shows that the whole tree was written and not just the header
    // changed.
    open(path);
    EXPECT_EQ(shown(), saved);

    asked = desktop.prompts().size();
    state.tvListing.item(1).setText(QStringLiteral("Changed"));
    saveListing(state);
    // No dialog and no question this time, as the count has not moved.
    EXPECT_EQ(desktop.prompts().size(), asked);
    // The root's text is stored as the listing's title; it is read from the disk to show that Save
    // did write.
    EXPECT_EQ(desktop.listingFiles().read(path)->title, QStringLiteral("Changed"));
}

TEST_F(JetListingTest, AListingNamedAtStartUpOpensAsOpenWouldOpenIt)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const QString path = writeJet(QStringLiteral("start.MDB"), groceries());
    // The first argument is the program's own name and the second the listing.
    openStartupListing(state, {QStringLiteral("sorvix"), path});
    EXPECT_EQ(state.dbName, path);
    EXPECT_EQ(state.tvListing.item(1).text(), QStringLiteral("Épicerie – €"));
    EXPECT_TRUE(enabled(Command::Save));
    // Opening by argument shows no file dialog.
    EXPECT_TRUE(desktop.prompts().empty());

    // Without a listing among the arguments the call leaves the current one as it is.
    openStartupListing(state, {QStringLiteral("sorvix")});
    EXPECT_EQ(state.dbName, path);

    const QString missing = pathOf(QStringLiteral("gone.MDB"));
    desktop.answerMessage();
    openStartupListing(state, {QStringLiteral("sorvix"), missing});
    // Compared with all prompts of the test, which also shows that the two calls before asked
    // nothing.
    EXPECT_EQ(desktop.prompts(),
              (Prompts{message(QStringLiteral("Error Number:  3024 - Could not find file '%1'.").arg(missing), 48)}));
    // As after Open: a listing that could not be read does not become the current one.
    EXPECT_EQ(state.dbName, path);
}

// A read asked to stop gives no rows and says it was cancelled, from a Jet file (its reader killed) as from a SQLite
// file (the engine interrupted), and leaves no reader behind.
TEST_F(JetListingTest, AReadAskedToStopGivesNoRowsFromJetOrSqlite)
{
    SKIP_WITHOUT_READER_SANDBOX();
    const JetListing listing = JetListingWriter::generated(40, 3000);
    const QString jet = writeJet(QStringLiteral("jet.MDB"), listing);
    const QString sqlite = pathOf(QStringLiteral("sqlite.MDB"));
    // The SQLite file is made from the rows read out of the Jet file, so both reads below have the
    // same work to do.
    desktop.listingFiles().write(sqlite, *desktop.listingFiles().read(jet));
    std::stop_source stop;
    // Requested before either read begins, so the outcome does not depend on how fast the machine
    // is.
    stop.request_stop();
    for (const QString &path : {jet, sqlite}) {
        SCOPED_TRACE(path.toStdString());
        // The same file gives rows when no stop is asked for, so the error below can only come
        // from the stop.
        ASSERT_TRUE(desktop.listingFiles().read(path));
        try {
            desktop.listingFiles().read(path, stop.get_token());
            ADD_FAILURE() << "a stopped read gave rows";
        } catch (const NumberedError &error) {
            // Said as cancelled, never as damage or a limit reached.
            EXPECT_EQ(error.number(), ErrorNumber::CancelSelected) << error.description().toStdString();
        }
    }
    // Looked at after both files: a reader still running would be a child of this process.
    EXPECT_TRUE(childrenOf(::getpid()).empty());
}
