#include "store/OpenListing.h"
#include "files/SqliteListingReader.h"
#include "selected/SelectedList.h"
#include "store/ListingTreeRows.h"
#include "store/RemoveListing.h"
#include "support/ListingFixture.h"
#include "support/TrashHome.h"

#include "model/NumberedError.h"
#include "model/TextLimit.h"

#include <QFile>
#include <QProcess>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Prompts = std::vector<ScriptedDesktop::Prompt>;
using Kind = ScriptedDesktop::PromptKind;

namespace {
// SQLite does not enforce the declared types: a SMALLINT column still stores 70000 and a TEXT
// column still stores a blob. The overflow and type cases below rely on this to put bad values
// into otherwise proper tables.
constexpr const char *tables = "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                               "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);";

// The helpers share the state and desktop of the base fixture. A test calls one of the open
// methods and then expectUntouched if the open should have failed, or compares texts() with the
// new tree if it should have worked.
class OpenListingTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        // Something to lose: an edited tree and a Selected List.
        Node &fruit = categoryNode(QStringLiteral("Fruit"));
        // With the top-level node, this makes the three nodes "My List", "Fruit" and "Apple" that
        // expectUntouched looks for. A change here must be made there too.
        itemNode(fruit, QStringLiteral("Apple"));
        // A failed open must keep this one entry, and a successful open empties the list.
        state.lstSelected.addItem(QStringLiteral("Apple"), 2);
    }

    void open(const QString &path)
    {
        // The choice is queued first because openListing asks for the file before it returns.
        desktop.chooseFile(path);
        openListing(state);
    }

    // Opens as open does, but should the open block on a named pipe, a writer comes along after a while and
    // frees it, so that the test fails instead of hanging. Gives how long the open took.
    std::chrono::duration<double> openUnblocked(const QString &path)
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        // The thread holds references to the locals of this method, so it must be joined before
        // they go out of scope.
        std::thread rescuer([&] {
            std::unique_lock lock(mutex);
            // The predicate is tested before the wait and after each wakeup, so an open that ends
            // before this thread gets here, or a spurious wakeup, is handled correctly. A result
            // of false means that ten seconds passed with the open still running.
            if (!done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; })) {
                // Without a reader, a non-blocking open of a pipe for writing fails at once, so
                // the rescuer cannot get stuck itself. With a reader waiting, it succeeds and lets
                // that reader go on. An ordinary file is neither created nor truncated by these
                // flags.
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        open(path);
        // Taken before the join, so the time the rescuer needs to end is not counted as part of
        // the open.
        const auto took = std::chrono::steady_clock::now() - start;
        {
            // The flag is set under the mutex, so it cannot change between the waiter's test of it
            // and its going to sleep, when the notification would be lost.
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_one();
        rescuer.join();
        return took;
    }

    // A listing of the test's own making, copied with the file beside it while a transaction is still
    // writing: the copy is what a program killed at that moment leaves behind.
    void copyWhileWriting(const QString &to, const char *journalMode, const char *besideSuffix)
    {
        // The same working name serves both journal modes, which is why it has to be gone again
        // when the method ends.
        const QString from = pathOf(QStringLiteral("writing.MDB"));
        runSql(from, tables);
        // 2000 texts of 500 characters come to about a megabyte, far more than the two cached
        // pages that the update below is given.
        runSql(from, "INSERT INTO Category VALUES (-1, 1, 'Groceries');"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                     " INSERT INTO Item SELECT 1, printf('%0500d', i) FROM n;");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(from).constData(), &db), SQLITE_OK);
        // With a cache of two pages the update cannot stay in memory: changed pages spill into the
        // file before any commit. In DELETE mode this leaves a database that is already partly
        // changed, with a journal that holds the old pages.
        const QByteArray start = QByteArray("PRAGMA journal_mode=") + journalMode +
                                 "; PRAGMA cache_size=2; BEGIN; UPDATE Item SET Desc = Desc || 'b';";
        // A commit in WAL mode leaves the changes in the log, which is the state wanted. In DELETE
        // mode a commit would delete the journal, so there the transaction stays open.
        const QByteArray commit = std::strcmp(journalMode, "WAL") == 0 ? "COMMIT;" : "";
        EXPECT_EQ(sqlite3_exec(db, (start + commit).constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        const QString beside = QString::fromLatin1(besideSuffix);
        EXPECT_TRUE(QFile::exists(from + beside));
        // Both copies are made while the connection is open. Closing it first would roll the
        // change back, or move the log into the database, and nothing would be left beside the
        // file.
        EXPECT_TRUE(QFile::copy(from, to));
        EXPECT_TRUE(QFile::copy(from + beside, to + beside));
        sqlite3_close(db);
        // Only the copy and its companion may stay in the folder, and a second call must be able
        // to create its tables in a new file.
        for (const QString &left :
             {from, from + QStringLiteral("-journal"), from + QStringLiteral("-wal"), from + QStringLiteral("-shm")})
            QFile::remove(left);
    }

    // Nodes are numbered from 1 to count() inclusive, and the texts come in that order, parents
    // and children in one flat list.
    QStringList texts() const
    {
        QStringList shown;
        for (int i = 1; i <= state.tvListing.count(); ++i)
            shown << state.tvListing.item(i).text();
        return shown;
    }

    // Call it once after each failed open. It takes the pointer codes as well as comparing them,
    // and a loop that skipped a pass would find the codes of two opens in the next one.
    void expectUntouched(bool saved = true)
    {
        EXPECT_EQ(texts(), (QStringList{"My List", "Fruit", "Apple"}));
        EXPECT_EQ(state.lstSelected.count(), 1);
        EXPECT_EQ(state.bSaved, saved);
        // The tree of the fixture has no file of its own, so Save must not become available
        // because an open was tried.
        EXPECT_FALSE(enabled(Command::Save));
        // One pair of codes for one open: a failure has to end with 0 just as a success does.
        EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));
    }
};
} // namespace

// An open the person cancels while the file is read changes nothing and says nothing.
TEST_F(OpenListingTest, AnOpenCancelledWhileTheFileIsReadChangesNothing)
{
    // The file is a good listing, written by the program's own writer, so nothing but the cancel
    // can keep it from opening.
    const QString path = pathOf(QStringLiteral("list.MDB"));
    NodeCollection other;
    Listing::addTopLevelNode(other).setText(QStringLiteral("Other"));
    desktop.listingFiles().write(path, ListingTreeRows::rowsOf(other));
    desktop.cancelNextWork();
    open(path);
    expectUntouched();
    EXPECT_EQ(state.dbName, QString());
    EXPECT_EQ(desktop.workShown(), std::vector<QString>{QStringLiteral("Reading '%1'...").arg(path)});
    // The one prompt is the file dialog. A message about the cancel would be a second.
    EXPECT_EQ(desktop.prompts().size(), 1u);
}

// The good case: order, parents, keys, selection, the commands and the file name are all checked
// after one open.
TEST_F(OpenListingTest, RebuildsTheTreeFromASavedListing)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    runSql(path, tables);
    // The stored order differs from the order of the numbers on purpose. Categories 1, 7, 3 must
    // come out as 1, 3, 7, while the items of category 3 must stay as stored: Pear, Apple, Banana,
    // not sorted by name.
    runSql(path, "INSERT INTO Category VALUES (-1, 1, 'Groceries'), (-1, 7, 'Bread'), (-1, 3, 'Fruit');"
                 "INSERT INTO Item VALUES (3, 'Pear'), (7, 'Rye'), (3, 'Apple'), (1, 'Candles'), (42, 'Lost'),"
                 " (3, 'Banana'), (1, 'Matches');");
    state.commands.apply(CommandEvent::SelectedEntryAdded);

    open(path);

    EXPECT_EQ(desktop.prompts(), (Prompts{{Kind::OpenFile, QStringLiteral("Sorvix:  Open Listing"), 0, {}}}));
    const FileDialog &dialog = desktop.fileDialog();
    EXPECT_TRUE(dialog.cancelError);
    EXPECT_EQ(dialog.defaultExt, QStringLiteral(".mdb"));
    EXPECT_EQ(dialog.filter, QStringLiteral("SX List: *.mdb|*.MDB"));
    EXPECT_EQ(dialog.filterIndex, 1);
    // Read from the moment the file was picked, while the dialog went away.
    EXPECT_EQ(desktop.workBegunAhead(), std::vector<bool>{true});

    // Categories in the order of their stored numbers, each followed by its items in stored order;
    // items naming the top-level node or no category at all hang under the top-level node.
    EXPECT_EQ(texts(), (QStringList{"Groceries", "Fruit", "Pear", "Apple", "Banana", "Bread", "Rye", "Candles",
                                    "Matches", "Lost"}));
    const NodeCollection &tree = state.tvListing;
    // The key comes from the stored number and not from the position: Fruit is the second node,
    // but its row has the number 3.
    EXPECT_EQ(tree.item(2).key(), QStringLiteral("UK3"));
    EXPECT_EQ(tree.item(3).parent(), &tree.item(2));
    EXPECT_EQ(tree.item(7).parent(), &tree.item(6));
    // Candles, Matches and Lost. Lost is stored before Matches yet shown after it, so the items
    // that name category 1 come ahead of those whose number, here 42, belongs to no category.
    for (int loose : {8, 9, 10}) {
        EXPECT_EQ(tree.item(loose).parent(), &tree.item(1));
        EXPECT_EQ(tree.item(loose).image(), QStringLiteral("leaf"));
    }
    EXPECT_EQ(tree.selectedItem(), &tree.item(1));
    EXPECT_TRUE(tree.item(1).isExpanded());
    EXPECT_EQ(state.lstSelected.count(), 0);
    EXPECT_EQ(state.dbName, path);
    EXPECT_TRUE(state.bSaved);
    EXPECT_TRUE(enabled(Command::Save));
    EXPECT_TRUE(enabled(Command::SaveAs));
    EXPECT_TRUE(enabled(Command::Print));
    EXPECT_EQ(desktop.takePointerCodes(), (std::vector<int>{11, 0}));
}

// Each case makes one file that must be refused, with its exact message and code, within the read
// time, and with the tree, the list and the folder left as they were.
TEST_F(OpenListingTest, ABadFileGetsAClearMessageAndChangesNothing)
{
    const QString notValid = QStringLiteral("'%1' is not a valid Sorvix database.  Please try again.");
    // 400 categories with texts of about 500 characters fill many pages, so the first half of the
    // bytes still has a proper header but lacks pages that the header counts. That gives the
    // message for damage and not the one for an unknown format.
    const QByteArray listingBytes = [this] {
        const QString good = pathOf(QStringLiteral("good.MDB"));
        runSql(good, tables);
        runSql(good, "INSERT INTO Category VALUES (-1, 1, 'Title');"
                     "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                     " INSERT INTO Category SELECT -1, i, printf('%0500d', i) FROM n;");
        return bytesOf(good);
    }();
    // A case has a maker that is given the path to fill, the message with %1 where the path goes,
    // and the code of the message box: 64 for the plain "not valid" text and 48 for the numbered
    // errors.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
        QString text;
        int code;
    } cases[] = {
        {"text file", [this](const QString &p) { writeBytes(p, "just some notes\n"); },
         QStringLiteral("Error Number:  3343 - Unrecognized database format '%1'."), 48},
        {"random bytes",
         [this](const QString &p) {
             // The bytes follow a fixed formula, so each run gets the same file. The first is 13,
             // which cannot begin the text that opens an SQLite header.
             QByteArray noise(8192, '\0');
             for (int i = 0; i < noise.size(); ++i)
                 noise[i] = static_cast<char>((i * 7919 + 13) % 251);
             writeBytes(p, noise);
         },
         QStringLiteral("Error Number:  3343 - Unrecognized database format '%1'."), 48},
        {"empty file", [this](const QString &p) { writeBytes(p, {}); }, notValid, 64},
        {"truncated listing", [&](const QString &p) { writeBytes(p, listingBytes.left(listingBytes.size() / 2)); },
         QStringLiteral("Error Number:  3049 - The database '%1' is damaged and cannot be read."), 48},
        {"a folder", [](const QString &p) { QDir().mkdir(p); },
         QStringLiteral("Error Number:  3051 - The database engine cannot open '%1': it is a folder, not a file."), 48},
        {"deleted after the dialog", [](const QString &) {},
         QStringLiteral("Error Number:  3024 - Could not find file '%1'."), 48},
        {"no tables", [this](const QString &p) { runSql(p, "CREATE TABLE Other (x);"); }, notValid, 64},
        {"no Item table", [this](const QString &p) { runSql(p, "CREATE TABLE Category (SX_Valid_Table, Key, Desc);"); },
         notValid, 64},
        {"empty Category", [this](const QString &p) { runSql(p, tables); },
         QStringLiteral("Error Number:  3021 - No current record."), 48},
        {"marker False",
         [this](const QString &p) {
             runSql(p, tables);
             // The row with marker 0 is stored second but has the lower Key. The refusal shows
             // that the marker is read from the first row by Key, not from the first one stored.
             runSql(p, "INSERT INTO Category VALUES (-1, 2, 'x'), (0, 1, 'first by Key');");
         },
         notValid, 64},
        {"marker empty",
         [this](const QString &p) {
             runSql(p, tables);
             runSql(p, "INSERT INTO Category VALUES (NULL, 1, 'x');");
         },
         notValid, 64},
        {"Key beyond 16 bits",
         [this](const QString &p) {
             runSql(p, tables);
             // 70000 is above 32767, the largest value of a signed 16-bit number. The Cat case
             // below goes past the other end, with -40000 under -32768.
             runSql(p, "INSERT INTO Category VALUES (-1, 1, 'x'), (-1, 70000, 'big');");
         },
         QStringLiteral("Error Number:  6 - Overflow: a number does not fit its field."), 48},
        {"Cat beyond 16 bits",
         [this](const QString &p) {
             runSql(p, tables);
             runSql(p, "INSERT INTO Category VALUES (-1, 1, 'x'); INSERT INTO Item VALUES (-40000, 'small');");
         },
         QStringLiteral("Error Number:  6 - Overflow: a number does not fit its field."), 48},
        {"Desc a blob",
         [this](const QString &p) {
             runSql(p, tables);
             // A TEXT column turns numbers into text but stores a blob unchanged, so the reader
             // really meets a blob here.
             runSql(p, "INSERT INTO Category VALUES (-1, 1, 'x'); INSERT INTO Item VALUES (1, x'00ff');");
         },
         QStringLiteral("Error Number:  3464 - Data type mismatch in field 'Desc'."), 48},
        {"more rows than a tree holds",
         [this](const QString &p) {
             runSql(p, tables);
             // 40000 items are more than the 32767 rows allowed, though each text is a single
             // character and the file is small.
             runSql(p, "INSERT INTO Category VALUES (-1, 1, 'x');"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)"
                       " INSERT INTO Item SELECT 1, 'x' FROM n;");
         },
         QStringLiteral("Error Number:  6 - The query gives more than 32767 rows."), 48},
        {"Category a view",
         [this](const QString &p) {
             // The view gives the right column names and even a proper marker. It is still
             // refused, because Category has to be a table.
             runSql(p, "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);"
                       "CREATE VIEW Category AS SELECT -1 AS SX_Valid_Table, 1 AS Key, 'v' AS Desc;");
         },
         notValid, 64},
        {"a generated column",
         [this](const QString &p) {
             // Cat and Desc are ordinary columns with good values; the extra computed column alone
             // makes the file invalid.
             runSql(p, "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                       "CREATE TABLE Item (Cat SMALLINT, Desc TEXT, Twice AS (Cat * 2));"
                       "INSERT INTO Category VALUES (-1, 1, 'x'); INSERT INTO Item VALUES (1, 'y');");
         },
         notValid, 64},
        {"a slow and huge generated text",
         [this](const QString &p) {
             runSql(p, "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT,"
                       " Desc TEXT AS (hex(zeroblob(200000000))) STORED);"
                       "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);");
             // A virtual column is not stored but worked out when it is read. The file therefore
             // stays small, while reading Desc would produce 400 million characters, two hex
             // digits for each of the 200 million zero bytes.
             runSql(p, "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = replace(sql, 'STORED', 'VIRTUAL')"
                       " WHERE name = 'Category';");
             runSql(p, "PRAGMA writable_schema=ON; INSERT INTO Category (SX_Valid_Table, Key) VALUES (-1, 1);");
         },
         notValid, 64},
        {"hidden columns of a virtual table",
         [this](const QString &p) {
             // An FTS5 table answers to the names Cat and Desc, but it also has hidden columns of
             // its own and is not an ordinary table.
             runSql(p, "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                       "CREATE VIRTUAL TABLE Item USING fts5(Cat, Desc);"
                       "INSERT INTO Category VALUES (-1, 1, 'x'); INSERT INTO Item VALUES (1, 'y');");
         },
         notValid, 64},
        {"more columns than a listing can have",
         [this](const QString &p) {
             QByteArray sql = "CREATE TABLE Item (Cat SMALLINT, Desc TEXT); CREATE TABLE Category (SX_Valid_Table, "
                              "Key, Desc";
             // This makes 103 columns, far below the 2000 that SQLite allows by default, so the
             // refusal comes from a tighter limit set for reading.
             for (int c = 0; c < 100; ++c)
                 sql += ", c" + QByteArray::number(c);
             runSql(p, sql + ");");
         },
         QStringLiteral("Error Number:  3343 - The database '%1' has a table beyond what a listing can hold (too many "
                        "columns on Category)."),
         48},
        {"a default that fills every row",
         [this](const QString &p) {
             runSql(p, "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                       "CREATE TABLE Item (Cat SMALLINT);"
                       "INSERT INTO Category VALUES (-1, 1, 'x');"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000)"
                       " INSERT INTO Item SELECT 1 FROM n;");
             // Adding a column with a default does not rewrite the rows, so the file holds the
             // text once while reading gives it 30000 times, 120 million characters. The 4000
             // characters and the 30000 rows each stay under their own limits, which leaves the
             // total as the reason for refusal.
             const QByteArray fill = "ALTER TABLE Item ADD COLUMN Desc TEXT DEFAULT '" + QByteArray(4000, 'x') + "';";
             runSql(p, fill.constData());
         },
         QStringLiteral("Error Number:  3035 - The rows of '%1' give more text than the file holds; it is not a file "
                        "this program can read."),
         48},
        {"a text over the limit",
         [this](const QString &p) {
             runSql(p, tables);
             // The number is padded to 4097 characters, one more than a field holds.
             runSql(p, "INSERT INTO Category VALUES (-1, 1, 'x'); INSERT INTO Item VALUES (1, printf('%4097d', 1));");
         },
         QStringLiteral("Error Number:  3163 - A text is longer than the 4096 characters a field holds."), 48},
        {"a text far over the limit",
         [this](const QString &p) {
             runSql(p, tables);
             runSql(p, "INSERT INTO Category VALUES (-1, 1, printf('%1000000d', 1));");
         },
         QStringLiteral("Error Number:  3163 - A text is longer than the 4096 characters a field holds."), 48},
        {"a named pipe", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         QStringLiteral("Error Number:  3051 - The database engine cannot open '%1': it is a named pipe, not a file."),
         48},
        {"larger than any listing",
         [](const QString &p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The resize sets the length without writing the contents, so half a gigabyte is not
             // written for this case.
             ASSERT_TRUE(file.resize(SqliteListingReader::MaxFileBytes + 1));
         },
         QStringLiteral("Error Number:  3035 - '%1' is larger than 512 MB, more than any listing holds."), 48},
        {"a hot journal beside it", [this](const QString &p) { copyWhileWriting(p, "DELETE", "-journal"); },
         QStringLiteral("Error Number:  3050 - The database '%1' was left half-written: its '-journal' file holds a "
                        "change that the program writing it did not finish."),
         48},
        {"a write-ahead log with changes beside it", [this](const QString &p) { copyWhileWriting(p, "WAL", "-wal"); },
         QStringLiteral("Error Number:  3050 - The database '%1' is open in another program or was not closed "
                        "properly: its '-wal' file holds changes."),
         48},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QStringLiteral("bad%1.MDB").arg(++n));
        c.make(path);
        // Listed after the case has made its file and before the open, so the comparison below
        // shows anything the open itself adds or removes, such as a journal.
        const QStringList folderBefore = everythingInFolder();
        desktop.answerMessage();
        // Any file ends within the read time, at the most.
        EXPECT_LT(openUnblocked(path), SqliteListingReader::ReadTime);
        // Some of the texts have no %1, and QString::arg would print a warning for those; replace
        // leaves them as they are.
        EXPECT_EQ(desktop.prompts().back(), message(QString(c.text).replace(QStringLiteral("%1"), path), c.code));
        expectUntouched();
        EXPECT_EQ(state.dbName, QString());
        EXPECT_EQ(everythingInFolder(), folderBefore);
    }
    // A device never ends: it is refused before a byte is read.
    const QString device = pathOf(QStringLiteral("device.MDB"));
    // A link to the device serves as the file, since making a device node would need root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    desktop.answerMessage();
    open(device);
    EXPECT_EQ(desktop.prompts().back().text,
              QStringLiteral("Error Number:  3051 - The database engine cannot open '%1': it is a device, not a file.")
                  .arg(device));
}

// Two files that exist and cannot be read by the name the program has for them, each said for what it is.
TEST_F(OpenListingTest, ASocketOrANameThatIsNotUtf8GetsAClearMessage)
{
    const QString socketPath = pathOf(QStringLiteral("socket.MDB"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    // Strictly less leaves room for the zero byte that ends the path. A longer temporary folder
    // stops the test here instead of writing past the array.
    ASSERT_LT(static_cast<std::size_t>(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), static_cast<std::size_t>(socketName.size()));
    // Binding is what creates the socket's file. Nothing needs to listen on it, as the open is
    // expected to stop at the kind of file.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

    // The byte e9 would have to be followed by continuation bytes in UTF-8; a full stop follows
    // it, so the name is not valid.
    const QByteArray rawName = QFile::encodeName(folder.path()) + "/caf\xe9.MDB";
    const QString notUtf8 = QFile::decodeName(rawName);
    runSql(pathOf(QStringLiteral("good.MDB")), tables);
    // The database is made under a plain name and renamed by its raw bytes, because the decoded
    // QString cannot be encoded back into them.
    ASSERT_EQ(::rename(QFile::encodeName(pathOf(QStringLiteral("good.MDB"))).constData(), rawName.constData()), 0);

    const std::pair<QString, QString> cases[] = {
        {socketPath, QStringLiteral("Error Number:  3051 - The database engine cannot open '%1': it is a socket, not "
                                    "a file.")},
        {notUtf8, QStringLiteral("Error Number:  3051 - The name '%1' holds bytes that are not valid UTF-8, so the "
                                 "file cannot be opened by that name. Rename the file and try again.")},
    };
    for (const auto &[path, text] : cases) {
        SCOPED_TRACE(path.toStdString());
        desktop.answerMessage();
        open(path);
        EXPECT_EQ(desktop.prompts().back(), message(text.arg(path), 48));
        expectUntouched();
    }
    ::close(listening);
    // QTemporaryDir cannot name it to remove it.
    ::unlink(rawName.constData());
}

// Runs open and removal in one go, because a companion file left by the first would be found by
// the second.
TEST_F(OpenListingTest, AWriteAheadLogListingOpensAndLeavesTheFolderAsItWasAndRemovalLeavesNothing)
{
    const TrashHome home;
    const QString path = pathOf(QStringLiteral("wal.MDB"));
    // The mode is recorded in the database file, so the later calls write through a log as well.
    runSql(path, "PRAGMA journal_mode=WAL;");
    runSql(path, tables);
    runSql(path,
           "INSERT INTO Category VALUES (-1, 1, 'Groceries'), (-1, 2, 'Fruit'); INSERT INTO Item VALUES (2, 'Pear');");
    // Byte 18 of the header is the write version, and 2 stands for write-ahead logging. Without
    // this check the test could pass on an ordinary file.
    ASSERT_EQ(bytesOf(path).at(18), 2);
    ASSERT_EQ(everythingInFolder(), QStringList{"wal.MDB"});

    open(path);
    EXPECT_EQ(texts(), (QStringList{"Groceries", "Fruit", "Pear"}));
    // Reading such a database normally makes '-wal' and '-shm' files beside it; neither may be
    // left.
    EXPECT_EQ(everythingInFolder(), QStringList{"wal.MDB"});
    desktop.answerMessage(MessageAnswer::Yes);
    removeListing(state);
    EXPECT_EQ(everythingInFolder(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(home.trashed(QStringLiteral("wal.MDB"))));
}

TEST_F(OpenListingTest, ASafetySettingTheEngineRefusesIsAFailure)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    runSql(path, tables);
    runSql(path, "INSERT INTO Category VALUES (-1, 1, 'Groceries');");
    FaultySqlite::refuseSafetySettings(true);
    desktop.answerMessage();
    open(path);
    EXPECT_EQ(
        desktop.prompts().back(),
        message(QStringLiteral("Error Number:  3000 - The database engine refused the safety setting 'defensive'."),
                48));
    expectUntouched();
}

// First counts the engine calls of one full read, then repeats the open with a failure at each of
// them in turn. Whichever call fails, the message is the same and nothing in the window changes.
TEST_F(OpenListingTest, AFailureAtAnyEngineCallOrOfMemoryGetsItsMessageAndChangesNothing)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    runSql(path, tables);
    runSql(path, "INSERT INTO Category VALUES (-1, 1, 'Groceries'), (-1, 2, 'Fruit');"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                 " INSERT INTO Item SELECT 2, printf('%04000d', i) FROM n;");
    // With 0 no call fails, so the read runs to its end and callCount gives the number of calls to
    // go through.
    FaultySqlite::failAtCall(0);
    ASSERT_TRUE(desktop.listingFiles().read(path));
    const int calls = FaultySqlite::callCount();
    for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE(call);
        FaultySqlite::failAtCall(call);
        desktop.answerMessage();
        open(path);
        EXPECT_EQ(desktop.prompts().back(),
                  message(QStringLiteral("Error Number:  3043 - Disk or network error."), 48));
        expectUntouched();
    }
    FaultySqlite::failAtCall(0);

    // Less engine memory than reading the file takes.
    const sqlite3_int64 unlimited = sqlite3_hard_heap_limit64(16 << 10);
    desktop.answerMessage();
    open(path);
    // The limit holds for the whole process, so the old one, which the first call returned, is put
    // back before anything else uses the engine.
    sqlite3_hard_heap_limit64(unlimited);
    EXPECT_EQ(desktop.prompts().back(), message(QStringLiteral("Error Number:  7 - Out of memory."), 48));
    expectUntouched();
}

// Another program cuts the file short at any moment of the read: the open says so, or, when the read already had
// every page it needed, gives the whole tree; never a part of it.
TEST_F(OpenListingTest, AFileCutShortWhileItIsReadIsSaidSoAndNeverOpensInPart)
{
    const QString path = pathOf(QStringLiteral("list.MDB"));
    runSql(path, tables);
    runSql(path, "INSERT INTO Category VALUES (-1, 1, 'Groceries'), (-1, 2, 'Fruit');"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                 " INSERT INTO Item SELECT 2, printf('%04000d', i) FROM n;");
    const QByteArray whole = bytesOf(path);
    // Half the length keeps the header and the first pages but drops pages that later calls may
    // still need.
    const auto cutShort = [&] { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), whole.size() / 2), 0); };
    const QString said = QStringLiteral("Error Number:  3043 - '%1' was made shorter by another program while it was "
                                        "read. Open it again when that program is done with it.")
                             .arg(path);
    FaultySqlite::failAtCall(0);
    const ListingRows full = desktop.listingFiles().read(path).value();
    const int calls = FaultySqlite::callCount();
    int refused = 0;
    for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE(call);
        // The turn before left the file cut, so it is written in full again before the next cut is
        // set up.
        writeBytes(path, whole);
        FaultySqlite::beforeCall(call, cutShort);
        try {
            const ListingRows rows = desktop.listingFiles().read(path).value();
            // The number of items together with the last text would give away a tree that lacks
            // its end.
            EXPECT_EQ(rows.items.size(), full.items.size());
            EXPECT_EQ(rows.items.back().text, full.items.back().text);
        } catch (const NumberedError &error) {
            EXPECT_EQ(
                QStringLiteral("Error Number:  %1 - %2").arg(error.number()).arg(error.description()).toStdString(),
                said.toStdString());
            ++refused;
        }
    }
    // Both outcomes must occur. No refusal at all would mean that the cut never came at a moment
    // that matters, and nothing but refusals would leave the case of a complete read untested.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, calls);

    writeBytes(path, whole);
    // The loop above calls the reader directly; this goes once through the window's command, to
    // check that the same words reach the person.
    FaultySqlite::beforeCall(1, cutShort);
    desktop.answerMessage();
    open(path);
    EXPECT_EQ(desktop.prompts().back(), message(said, 48));
    expectUntouched();
}

// The test runs in two roles. The parent makes the file and starts the test program again with its
// path in an environment variable; the child finds the variable, limits its own memory, opens the
// file and prints the message for the parent to check.
TEST_F(OpenListingTest, MemoryThatRunsOutAnywhereInOpenIsAMessageNotAnEnd)
{
    // The open runs in a test program started afresh, where no memory that earlier tests freed is there to take.
    const QByteArray limitedOpen = qgetenv("SORVIX_LIMITED_OPEN");
    if (!limitedOpen.isEmpty()) {
        // Room for what is already mapped and for the file's 30 MB, not for its texts read out.
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        std::ifstream status("/proc/self/statm");
        long pages = 0;
        // The first number in statm is the size of the whole address space in pages, which is also
        // what RLIMIT_AS limits.
        status >> pages;
        // The room left is 48 MB over what is mapped now. The file takes about 30 MB of it, and
        // its 30 million characters would need 60 MB more as UTF-16 text.
        limit.rlim_cur = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE)) + (48 << 20);
        ::setrlimit(RLIMIT_AS, &limit);
        desktop.answerMessage();
        open(QString::fromLocal8Bit(limitedOpen));
        std::fprintf(stderr, "shown: %s\n", qPrintable(desktop.prompts().back().text));
        return;
    }
    const QString path = pathOf(QStringLiteral("big.MDB"));
    runSql(path, tables);
    runSql(path, "INSERT INTO Category VALUES (-1, 1, 'Groceries'), (-1, 2, 'Fruit');"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7500)"
                 " INSERT INTO Item SELECT 2, printf('%04000d', i) FROM n;");
    QProcess opener;
    startAfresh(opener, QStringLiteral("SORVIX_LIMITED_OPEN"), path);
    ASSERT_TRUE(opener.waitForFinished(60000));
    // An uncaught exception or a signal would count as a crash here, which is the end that the
    // test rules out.
    EXPECT_EQ(opener.exitStatus(), QProcess::NormalExit) << "the open ended the program";
    EXPECT_EQ(opener.exitCode(), 0);
    EXPECT_TRUE(opener.readAllStandardError().contains("shown: Error Number:  7 - Out of memory.\n"));
}

TEST_F(OpenListingTest, AnUnreadableFileGetsAClearMessage)
{
    // Root reads any file, so the engine is made to meet the refusal that an ordinary user meets.
    const QString path = pathOf(QStringLiteral("secret.MDB"));
    runSql(path, tables);
    // The first call gets the code that SQLite gives when it cannot open a file, in place of the
    // general failure the other tests use.
    FaultySqlite::failAtCall(1, SQLITE_CANTOPEN);
    desktop.answerMessage();
    open(path);
    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("Error Number:  3051 - The database engine cannot open the file '%1'. You may "
                                     "need permission to read or write it.")
                          .arg(path),
                      48));
    expectUntouched();
    EXPECT_EQ(state.dbName, QString());
}

TEST_F(OpenListingTest, MissingOrNumericTextsOpenAsText)
{
    const QString path = pathOf(QStringLiteral("odd.MDB"));
    runSql(path, tables);
    // The TEXT columns turn 42 and 2.5 into text as they are stored, and a missing text is shown
    // as an empty one. The second category has 1 as its marker instead of -1, and the listing
    // opens all the same.
    runSql(path, "INSERT INTO Category VALUES (-1, 1, NULL), (1, 2, 42);"
                 "INSERT INTO Item VALUES (2, NULL), (2, 2.5);");
    open(path);
    EXPECT_EQ(texts(), (QStringList{"", "42", "", "2.5"}));
}

TEST_F(OpenListingTest, AsksAboutUnsavedChangesFirstAndCancelChangesNothing)
{
    state.bSaved = false;
    // The answers are queued in the order of the questions: first No to saving, then a cancelled
    // file dialog. openListing is called directly because open would queue a chosen file.
    desktop.answerMessage(MessageAnswer::No);
    desktop.cancelFile();
    openListing(state);
    EXPECT_EQ(desktop.prompts(),
              (Prompts{message(QStringLiteral("The Category Listing has not been saved.\r\nDo you want to save it "
                                              "before opening another listing?"),
                               35),
                       {Kind::OpenFile, QStringLiteral("Sorvix:  Open Listing"), 0, {}}}));
    EXPECT_EQ(texts(), (QStringList{"My List", "Fruit", "Apple"}));
    EXPECT_EQ(state.lstSelected.count(), 1);
    // Answering No does not count as saving, so the next open has to ask again.
    EXPECT_FALSE(state.bSaved);
    // No file was picked, so no reading began and the pointer was not touched, unlike the failed
    // opens above.
    EXPECT_TRUE(desktop.takePointerCodes().empty());
}
