/*
 * Drives the recovery keeper against real files in a temporary folder and checks that work left by
 * a program that stopped early comes back whole. The usual path is to change a MainState, have the
 * keeper write its copy and journal, drop the Program without finish(), and then let a second
 * Program on the same folder offer what was left. Prompts are scripted and compared whole, and two
 * states are compared by the lines describe() makes of them. Answers are queued before the call
 * that asks for them, and file work is waited for before the folder is read. The journal's record
 * format is also tested on its own, in memory, with random changes.
 */
#include "app/Recovery.h"
#include "app/RecoveryCopy.h"
#include "app/Startup.h"
#include "document/MainState.h"
#include "files/StateFolder.h"
#include "listing/ListingTree.h"
#include "model/TextLimit.h"
#include "selected/SelectedList.h"
#include "support/ScriptedDesktop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <tuple>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Prompt = ScriptedDesktop::Prompt;

// Every field a recovery copy brings back, a line each, so that a difference names the field.
std::vector<std::string> describe(const MainState &state)
{
    // Nodes are numbered from 1 and rows from 0. A parent is written as its number, or 0 for a
    // node without one, so states built from different Node objects can still compare equal.
    std::vector<std::string> lines;
    const NodeCollection &tree = state.tvListing;
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &node = tree.item(i);
        lines.push_back(QStringLiteral("node %1: '%2' %3/%4 key '%5' under %6 expanded %7 selected %8")
                            .arg(i)
                            .arg(node.text(), node.image(), node.expandedImage(), node.key())
                            .arg(node.parent() ? node.parent()->index() : 0)
                            .arg(node.isExpanded())
                            .arg(node.isSelected())
                            .toStdString());
    }
    const ListBox &list = state.lstSelected;
    for (int row = 0; row < list.count(); ++row) {
        const ListBox::Entry &entry = list.entry(row);
        lines.push_back(QStringLiteral("entry %1: '%2' category %3 flags %4 selected %5")
                            .arg(row)
                            .arg(entry.text)
                            .arg(entry.itemData)
                            .arg(entry.flags)
                            .arg(entry.selected)
                            .toStdString());
    }
    lines.push_back(QStringLiteral("current entry %1, dbName '%2', bSaved %3")
                        .arg(list.listIndex())
                        .arg(state.dbName)
                        .arg(state.bSaved)
                        .toStdString());
    for (const Command command : {Command::Save, Command::SaveAs, Command::Print, Command::RemoveListing})
        lines.push_back("command " + std::to_string(static_cast<int>(command)) + " enabled " +
                        std::to_string(state.commands.isEnabled(command)));
    return lines;
}

// A started program without a window, keeping its copies in the given folder.
struct Program
{
    // Once this is through, the tests count on node 1, the top-level node, being in the tree. The
    // test with a bare MainState has to add that node itself.
    explicit Program(const QString &folder)
        : keeper(state, folder)
    {
        loadSetup(state, QStringLiteral("/opt/sorvix"));
        // The callback holds this object's address, so a Program has to stay where it was built
        // and is used as a local variable.
        keeper.setNotice([this](const QString &problem) { notices.push_back(problem); });
    }
    // Keeps the copy now, and lets the window's thread hear how it went.
    void keepNow()
    {
        // The order matters: the keeper is told of the change, made to act on it without its
        // delay, and waited for; then the queued outcome is delivered. Without the last step,
        // notices could still be empty when a test reads it.
        keeper.stateChanged();
        keeper.keepNow();
        keeper.waitForFiles();
        QCoreApplication::processEvents();
    }

    // Members are built in the order they are declared, and each of the first three needs the one
    // before it: state takes desktop, and keeper takes state.
    ScriptedDesktop desktop;
    MainState state{desktop};
    Recovery keeper;
    // Every text the keeper reported, in order. An empty text reports that an earlier trouble is
    // over, as the test with the held folder shows.
    std::vector<QString> notices;
};

Prompt message(const QString &text, MessageCode code)
{
    return {ScriptedDesktop::PromptKind::Message, text, static_cast<int>(code), QStringLiteral("Sorvix Edit...")};
}

// The question that offers a copy, with the buttons that say what each answer does.
Prompt offer(qint64 time, const QString &name)
{
    // The time is in milliseconds since the epoch and is formatted with the system's locale, so
    // the expected text follows the machine the test runs on. Both values go into one arg() call,
    // so a percent sign in the name is not taken for a place marker.
    return {ScriptedDesktop::PromptKind::Message,
            QStringLiteral("Sorvix was not closed properly.  Restore the unsaved work of %1 ('%2')?  Discard removes "
                           "the recovery copy for good.")
                .arg(QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(time), QLocale::ShortFormat), name),
            static_cast<int>(MessageCode::Question), QStringLiteral("Sorvix"),
            QStringList{QStringLiteral("Restore"), QStringLiteral("Discard")}};
}

// Work of every kind a copy keeps: keys, long and odd texts, expanded nodes, a selection, typed and orphaned
// entries, a current entry, a listing file and commands in an order no command gives.
void doWork(MainState &state)
{
    NodeCollection &tree = state.tvListing;
    tree.item(1).setText(QStringLiteral("Week's shop"));
    Node &fruit = Listing::newCategoryNode(tree, QStringLiteral("Fruit"), QStringLiteral("UK2"));
    // 4096 characters, the most a text may hold. The damaged copies further down go one past this
    // limit and are refused.
    Node &longest = Listing::newCategoryNode(tree, QString(MaxTextLength, QChar(0x65E5)));
    // fruit is still used here after another node was added, and apples is selected after two
    // more. This relies on references to nodes staying good while the tree grows.
    Node &apples = Listing::newItemNode(tree, fruit, QStringLiteral("apples\r\nred"));
    // A lone high surrogate can stand in a QString but has no UTF-8 form, so this text would not
    // pass through a UTF-8 conversion unchanged.
    Listing::newItemNode(tree, longest, QString(QChar(0xD800)) + QStringLiteral(" half a pair"));
    Listing::newItemNode(tree, tree.item(1), Listing::placeholderText);
    tree.setExpanded(tree.item(1), true);
    tree.setExpanded(fruit, true);
    apples.setSelected(true);

    ListBox &list = state.lstSelected;
    list.addItem(QStringLiteral("apples\r\nred"), 2);
    list.addItem(QStringLiteral("candles"), SelectedEntry::miscCategory, SelectedEntry::miscFlag);
    list.addItem(QStringLiteral("milk"), 0, SelectedEntry::orphanFlag);
    // Rows 0 and 2 are selected while row 1 becomes the current one, so neither can be worked out
    // from the other and the copy has to keep both.
    list.setSelected(0, true);
    list.setSelected(2, true);
    list.setListIndex(1);

    state.dbName = QStringLiteral("/data/lists/week.MDB");
    state.bSaved = false;
    state.commands.apply(CommandEvent::EditingCommandCompleted);
    // Set last, so that apply() cannot overwrite it. A restore that worked the commands out from
    // an event, instead of keeping each one's state, would miss this combination.
    state.commands.set(Command::RemoveListing, false);
}

// A file that cannot be opened reads as empty, so a caller that must tell a missing file from an
// empty one has to check for it separately.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The assertion leaves this helper alone, which is why it returns
// nothing: the test is marked as failed, but the calling code goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int modeOf(const QString &path)
{
    // The struct keyword is needed because the system header also declares a function called stat.
    // The result keeps the nine permission bits without the file type, and -1 stands for a file
    // that could not be looked up.
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// Each test gets a fixture, and so a temporary folder, of its own. The state folder inside it does
// not exist at first: a test that puts files there before a keeper has run must create it.
class RecoveryTest : public testing::Test
{
protected:
    // The recovery files, without the folder's own lock.
    QStringList files(const QString &suffix = {}) const
    {
        // Hidden and special files are listed too, so that a leftover of an unexpected kind shows
        // up. QDir sorts by name unless told otherwise, which lets tests compare the result with a
        // fixed list.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("folder.lock"));
        // The suffix is matched at the end of the name, with its dot taken literally, so
        // '1-x.copy.damaged' does not count as a '.copy' file.
        return suffix.isEmpty()
                   ? names
                   : names.filter(QRegularExpression(QRegularExpression::escape(suffix) + QStringLiteral("$")));
    }
    QString path(const QString &name) const { return folder + QLatin1Char('/') + name; }

    // Must be declared before folder, whose initial value is made from its path. Its destructor
    // removes the directory with everything in it.
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/state/sorvix");
};
} // namespace

TEST_F(RecoveryTest, WorkOfAProgramThatEndedWithoutClosingIsRestoredInEveryField)
{
    std::vector<std::string> worked;
    {
        Program ended(folder);
        doWork(ended.state);
        ended.keeper.stateChanged();
        ended.keeper.keepNow();
        ended.keeper.waitForFiles();
        // Taken while the state still exists, for comparison with what another program restores.
        worked = describe(ended.state);
        // Private to the person, as the work itself is.
        EXPECT_EQ(modeOf(folder), 0700);
        ASSERT_EQ(files(QStringLiteral(".copy")).size(), 1);
        EXPECT_EQ(modeOf(path(files(QStringLiteral(".copy"))[0])), 0600);
        EXPECT_EQ(modeOf(path(files(QStringLiteral(".lock"))[0])), 0600);
    }
    // Without finish(), as after a kill: the files stay and the lock went with the program.
    const QString left = files(QStringLiteral(".copy")).value(0);
    // The offer names the time stored in the copy, so the expected prompt has to be built from the
    // file itself and not from the clock.
    const qint64 time = RecoveryCopy::decode(contents(path(left))).time;

    Program next(folder);
    next.desktop.answerMessage(MessageAnswer::Yes);
    EXPECT_TRUE(next.keeper.offerLeftovers());
    // The offer shows the last part of the path in dbName: '/data/lists/week.MDB' becomes
    // 'week.MDB'.
    EXPECT_EQ(next.desktop.prompts(), std::vector{offer(time, QStringLiteral("week.MDB"))});
    EXPECT_EQ(describe(next.state), worked);

    // The work now has a copy of this program's own, and the old one is gone.
    next.keeper.waitForFiles();
    const QStringList kept = files(QStringLiteral(".copy"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_NE(kept[0], left);
    // Its copy, the journal of its changes since and its lock.
    EXPECT_EQ(files().size(), 3);
    // A program started while the first still runs must not take that one's live copy for a
    // leftover. No answer is scripted for it because no question is expected.
    Program meanwhile(folder);
    EXPECT_FALSE(meanwhile.keeper.offerLeftovers());

    next.keeper.finish();
    EXPECT_EQ(files(), QStringList());
}

TEST_F(RecoveryTest, CopiesAreOfferedNewestFirstAndAfterAYesTheRestWaitForTheNextStart)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // Supplies a state to encode. Its keeper is never told of a change, so the copies in the
    // folder are the three written by hand.
    Program maker(folder);
    maker.state.bSaved = false;
    // The times disagree with the order of the names. Newest first means 1-a, 3-c, 2-b, so
    // offering the copies in the order of their names would fail the test.
    const std::pair<const char *, qint64> copies[] = {
        {"1-a.copy", 3'000'000'000'000}, {"2-b.copy", 1'000'000'000'000}, {"3-c.copy", 2'000'000'000'000}};
    for (const auto &[name, time] : copies) {
        // The top-level node carries the name of its file, so the restored tree tells which copy
        // it came from.
        maker.state.tvListing.item(1).setText(QString::fromLatin1(name));
        write(path(QString::fromLatin1(name)), RecoveryCopy::encode(RecoveryCopy::take(maker.state, time)));
    }

    Program next(folder);
    // The answers are used in order: the first offer, 1-a, is discarded and the second, 3-c,
    // restored. After that nothing more is asked, and 2-b stays in the folder.
    next.desktop.answerMessage(MessageAnswer::No);
    next.desktop.answerMessage(MessageAnswer::Yes);
    EXPECT_TRUE(next.keeper.offerLeftovers());
    EXPECT_EQ(next.desktop.prompts(), (std::vector{offer(3'000'000'000'000, QStringLiteral("1-a.copy")),
                                                   offer(2'000'000'000'000, QStringLiteral("3-c.copy"))}));
    EXPECT_EQ(next.state.tvListing.item(1).text(), QStringLiteral("3-c.copy"));
    next.keeper.waitForFiles();
    EXPECT_FALSE(files().contains(QStringLiteral("1-a.copy")));
    EXPECT_FALSE(files().contains(QStringLiteral("3-c.copy")));
    EXPECT_TRUE(files().contains(QStringLiteral("2-b.copy")));

    // The running program's own copy is not offered; the one that waited is.
    Program third(folder);
    third.desktop.answerMessage(MessageAnswer::No);
    EXPECT_FALSE(third.keeper.offerLeftovers());
    EXPECT_EQ(third.desktop.prompts(), std::vector{offer(1'000'000'000'000, QStringLiteral("2-b.copy"))});
    // The No removed 2-b, so the copy that is left is the one the still running next keeps for
    // itself.
    EXPECT_EQ(files(QStringLiteral(".copy")).size(), 1);
}

TEST_F(RecoveryTest, TheCopyIsKeptOnlyWhileSomethingIsUnsavedAndGoesAtTheNormalEnd)
{
    Program program(folder);
    // Being told of a change is not enough to write anything: with nothing unsaved, not even a
    // lock file appears.
    program.keeper.stateChanged();
    program.keeper.waitForFiles();
    EXPECT_EQ(files(), QStringList());

    // An entry in the Selected List counts as unsaved work by itself; bSaved is left alone here.
    program.state.lstSelected.addItem(QStringLiteral("candles"), SelectedEntry::miscCategory, SelectedEntry::miscFlag);
    program.keeper.stateChanged();
    // Within the delay, without a further change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files(QStringLiteral(".copy")).size() == 1; }, 5000));

    // As after a New Listing: nothing unsaved, so the copy goes at once; the lock stays for the next one.
    program.state.lstSelected.clear();
    program.keeper.stateChanged();
    program.keeper.waitForFiles();
    EXPECT_EQ(files(QStringLiteral(".copy")), QStringList());
    EXPECT_EQ(files(QStringLiteral(".lock")).size(), 1);

    program.state.bSaved = false;
    program.keeper.stateChanged();
    program.keeper.keepNow();
    // This follows keepNow() without a waitForFiles() between them, so finish() has to clear up
    // even if the copy is still being written. It removes the lock as well, although the work is
    // unsaved.
    program.keeper.finish();
    EXPECT_EQ(files(), QStringList());
}

TEST_F(RecoveryTest, DamagedCopiesAreReportedAndSetAsideAndChangeNothingElse)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    Program maker(folder);
    Node &category = Listing::newCategoryNode(maker.state.tvListing, QStringLiteral("Fruit"), QStringLiteral("UK2"));
    Listing::newItemNode(maker.state.tvListing, category, QStringLiteral("apples"));
    maker.state.lstSelected.addItem(QStringLiteral("apples"), 2);
    // Three nodes and one entry: nodes[0] is the top-level node, nodes[1] is Fruit with the key
    // UK2 and nodes[2] is apples. The vector counts from 0 but parent holds node numbers from 1,
    // with 0 for none, so nodes[1] is 'Node 2' in the messages.
    const RecoveryCopy::Snapshot valid = RecoveryCopy::take(maker.state, 1'000'000'000'000);
    const QByteArray bytes = RecoveryCopy::encode(valid);

    // Each case starts from a fresh copy of the valid snapshot. Encoding it again gives the bytes
    // a matching length and checksum, so decoding gets as far as the check on the changed field.
    const auto changed = [&](const std::function<void(RecoveryCopy::Snapshot &)> &change) {
        RecoveryCopy::Snapshot snapshot = valid;
        change(snapshot);
        return RecoveryCopy::encode(snapshot);
    };
    // A payload changed where its checks come after the checksum's: the header is magic, version, length and
    // checksum; the payload starts with the time, two flags and dbName (empty here), then the node count.
    const auto resealed = [&](qsizetype at, quint32 value) {
        // The header takes 20 bytes: magic at 0, version at 8, length at 12 and checksum at 16. In
        // the payload the time takes 8 bytes, the flags 2 and the length of the empty dbName 4,
        // which puts the node count at 20 + 8 + 2 + 4 = 34, the offset used below.
        QByteArray changed = bytes;
        qToLittleEndian(value, changed.data() + at);
        // The checksum covers everything after the header and must be worked out after the value
        // is in place. Otherwise the case would stop at the checksum and never reach the count.
        qToLittleEndian(RecoveryCopy::checksum(QByteArrayView(changed).sliced(20)), changed.data() + 16);
        return changed;
    };
    QByteArray flipped = bytes;
    // One bit changes and the length stays right, so the checksum is what has to notice it.
    flipped[flipped.size() - 10] = static_cast<char>(flipped[flipped.size() - 10] ^ 0x20);
    QByteArray otherMagic = bytes;
    otherMagic[0] = 'X';
    QByteArray otherVersion = bytes;
    // The version lies outside the bytes the checksum covers, so nothing needs sealing again.
    // Version 0 counts as damage, while a version newer than the program's own is kept, as a later
    // test shows.
    qToLittleEndian(quint32(0), otherVersion.data() + 8);
    QByteArray oversized = bytes;
    // The claimed length also exceeds the bytes that are there, yet the expected reason is the
    // size limit, so that limit has to be checked before the length is compared with the file.
    qToLittleEndian(quint32(0xfffffff0), oversized.data() + 12);

    // Each damaged copy goes with the one reason it must be refused for. A count of 1000 nodes is
    // under the limit of 32767 but needs more bytes than the copy has, while 32768 is over the
    // limit itself; both give the same reason.
    const std::pair<QByteArray, QString> cases[] = {
        {bytes.chopped(7), QStringLiteral("It ends too soon")},
        {bytes + "x", QStringLiteral("It goes on past its end")},
        {flipped, QStringLiteral("Its checksum does not match its contents")},
        {otherMagic, QStringLiteral("It is not a recovery copy of Sorvix")},
        {QByteArray(), QStringLiteral("It is not a recovery copy of Sorvix")},
        {otherVersion, QStringLiteral("It is of version 0, which this Sorvix does not read")},
        {oversized, QStringLiteral("It claims to be larger than any recovery copy")},
        {resealed(34, 1000), QStringLiteral("It claims 1000 nodes, more than it can hold")},
        {changed([](auto &s) { s.nodes.resize(NodeCollection::MaxCount + 1, s.nodes.back()); }),
         QStringLiteral("It claims 32768 nodes, more than it can hold")},
        {changed([](auto &s) { s.nodes[1].parent = 3; }),
         QStringLiteral("Node 2 hangs under node 3, which does not come before it")},
        {changed([](auto &s) { s.nodes[2].parent = 0; }), QStringLiteral("Node 3 is a second top-level node")},
        {changed([](auto &s) { s.nodes[0].parent = 1; }), QStringLiteral("Its first node hangs under another")},
        {changed([](auto &s) { s.nodes[1].parent = 2; }),
         QStringLiteral("Node 2 hangs under node 2, which does not come before it")},
        {changed([](auto &s) {
             // Makes a chain of four: node 4 under node 3, under node 2, under the top-level node.
             // Each parent comes before its child, so depth is the one rule broken.
             s.nodes[2].parent = 2;
             s.nodes.push_back(s.nodes[2]);
             s.nodes[3].parent = 3;
         }),
         QStringLiteral("Node 4 lies deeper than the 3 levels of a listing")},
        // The longest chain a tree's numbers allow, which a recursive walk would not survive.
        {changed([](auto &s) {
             s.nodes.resize(NodeCollection::MaxCount, s.nodes[2]);
             // Index i holds node i + 1, so every node hangs under the one just before it. The
             // order of parents is valid all the way, and the fourth node is the first to lie too
             // deep.
             for (std::size_t i = 1; i < s.nodes.size(); ++i)
                 s.nodes[i].parent = static_cast<int>(i);
         }),
         QStringLiteral("Node 4 lies deeper than the 3 levels of a listing")},
        {changed([](auto &s) { s.nodes[2].key = QStringLiteral("UK2"); }),
         QStringLiteral("Two nodes have the key 'UK2'")},
        {changed([](auto &s) { s.nodes[2].text = QString(MaxTextLength + 1, QLatin1Char('x')); }),
         QStringLiteral("A text is 4097 characters long, longer than the 4096 a text may hold")},
        {changed([](auto &s) { s.entries[0].text = QString(MaxTextLength + 1, QLatin1Char('x')); }),
         QStringLiteral("A text is 4097 characters long, longer than the 4096 a text may hold")},
        {changed([](auto &s) { s.selectedNode = 4; }), QStringLiteral("Its selected node does not exist")},
        {changed([](auto &s) { s.listIndex = 1; }), QStringLiteral("Its current entry does not exist")},
    };
    int round = 0;
    for (const auto &[damaged, reason] : cases) {
        SCOPED_TRACE(reason.toStdString());
        // A new name each round. The files set aside in earlier rounds stay in the folder, and the
        // single prompt expected below shows that they are passed over.
        const QString copy = path(QStringLiteral("%1-0123456789abcdef.copy").arg(++round));
        write(copy, damaged);
        Program next(folder);
        // Compared again after the refusal, to show that a bad copy is turned down before any part
        // of it reaches the state.
        const std::vector<std::string> before = describe(next.state);
        next.desktop.answerMessage();
        EXPECT_FALSE(next.keeper.offerLeftovers());
        EXPECT_EQ(next.desktop.prompts(),
                  std::vector{message(QStringLiteral("The recovery copy of unsaved work '%1' is damaged and cannot be "
                                                     "restored.  %2.  It has been set aside as '%1.damaged'.")
                                          .arg(copy, reason),
                                      MessageCode::Exclamation)});
        EXPECT_EQ(describe(next.state), before);
        EXPECT_FALSE(QFile::exists(copy));
        // The bytes are set aside exactly as they were found, so nothing of the person's work is
        // lost by the refusal.
        EXPECT_EQ(contents(copy + QStringLiteral(".damaged")), damaged);
        // Set aside, it is not offered again.
        EXPECT_FALSE(next.keeper.offerLeftovers());
        EXPECT_EQ(next.desktop.prompts().size(), 1u);
    }
}

TEST_F(RecoveryTest, TheFolderIsTheDesktopsStateFolder)
{
    // The variable belongs to the whole process, so it is put back for the tests that follow. The
    // loop uses EXPECT and not ASSERT, so the line that puts it back is reached even when a case
    // fails.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const std::pair<const char *, QString> cases[] = {
        {"/var/people/ann/state", QStringLiteral("/var/people/ann/state/sorvix")},
        {"", QDir::homePath() + QStringLiteral("/.local/state/sorvix")},
        // The desktop's rules say a relative path is to be ignored.
        {"state", QDir::homePath() + QStringLiteral("/.local/state/sorvix")},
    };
    for (const auto &[variable, expected] : cases) {
        qputenv("XDG_STATE_HOME", variable);
        EXPECT_EQ(stateFolder(), expected) << variable;
    }
    qputenv("XDG_STATE_HOME", saved);
}

TEST_F(RecoveryTest, AListingNamedAtStartAsksBeforeItReplacesRestoredWork)
{
    Program program(folder);
    program.state.bSaved = false;
    // Yes to saving first, then a cancelled choice of file. Together these must stop the opening,
    // and the two prompts counted below are the question and the file dialog.
    program.desktop.answerMessage(MessageAnswer::Yes);
    program.desktop.cancelFile();
    // The first argument is the program's own name; the listing to open is the second.
    openStartupListing(program.state, {QStringLiteral("sorvix"), QStringLiteral("/data/lists/other.MDB")});
    ASSERT_EQ(program.desktop.prompts().size(), 2u);
    EXPECT_EQ(program.desktop.prompts()[0], message(QStringLiteral("The Category Listing has not been saved.\r\nDo you "
                                                                   "want to save it before opening another listing?"),
                                                    MessageCode::YesNoCancelQuestion));
    // The save was cancelled, so nothing was opened over the work.
    EXPECT_FALSE(program.state.bSaved);
    EXPECT_EQ(program.state.dbName, QString());
}

// After the first whole copy each change goes to the journal beside it, and the copy with its journal brings
// back every state in turn: changes within the tree, ones that renumber it, and changes of the Selected List.
TEST_F(RecoveryTest, ChangesAfterTheFirstCopyGoToTheJournalAndTheCopyWithItsJournalGivesEachState)
{
    Program program(folder);
    doWork(program.state);
    NodeCollection &tree = program.state.tvListing;
    ListBox &list = program.state.lstSelected;
    // The changes build on one another and are run in this order. Each looks its node up when it
    // runs, because numbers shift: after the first category is removed, item(2) is a different
    // node.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"a label", [&] { tree.item(3).setText(QStringLiteral("sun")); }},
        {"an item added under the first category",
         [&] { Listing::newItemNode(tree, tree.item(2), QStringLiteral("figs")); }},
        {"the first category removed with its items", [&] { tree.remove(2); }},
        {"a category added and selected",
         [&] { Listing::newCategoryNode(tree, QStringLiteral("Bread")).setSelected(true); }},
        {"a node expanded", [&] { tree.setExpanded(tree.item(2), true); }},
        {"entries added",
         [&] {
             list.addItem(QStringLiteral("rolls"), 3);
             list.addItem(QStringLiteral("jam"), 0);
         }},
        {"an entry taken out", [&] { list.takeRows({0}); }},
        {"the listing saved under a name",
         [&] {
             // bSaved turns true here, yet the copy must stay, because the Selected List still has
             // entries.
             program.state.dbName = QStringLiteral("/data/other.MDB");
             program.state.bSaved = true;
         }},
        {"the top-level node renamed", [&] { tree.item(1).setText(QStringLiteral("Month's shop")); }},
    };
    // The first keep writes the whole copy and starts its journal. The sizes compared in the loop
    // are measured from here.
    program.keepNow();
    const QString copy = path(files(QStringLiteral(".copy")).value(0));
    const QString journal = path(files(QStringLiteral(".journal")).value(0));
    const QByteArray whole = contents(copy);
    qsizetype journalSize = contents(journal).size();
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        program.keepNow();
        // The copy itself must not be written again: the changes made here are too small to have
        // the journal folded into it.
        EXPECT_EQ(contents(copy), whole);
        const QByteArray changed = contents(journal);
        EXPECT_GT(changed.size(), journalSize);
        // The longest text in the work is 8 KiB; no record holds it again unless it changed.
        EXPECT_LT(changed.size() - journalSize, 1024);
        journalSize = changed.size();

        // Each round starts again from the first copy and replays the whole journal, so the newest
        // record is tested on top of all those before it.
        RecoveryCopy::Snapshot snapshot = RecoveryCopy::decode(whole);
        const RecoveryCopy::Replay replay = RecoveryCopy::replay(snapshot, whole, changed);
        EXPECT_EQ(replay.problem, QString());
        // Restored into a state of its own, so the program's work is not disturbed and can serve
        // as the expected result.
        ScriptedDesktop desktop;
        MainState restored{desktop};
        RecoveryCopy::restore(restored, snapshot);
        EXPECT_EQ(describe(restored), describe(program.state));
    }
    // Keeping a copy without trouble is not announced.
    EXPECT_EQ(program.notices, std::vector<QString>());
}

// A record cut short by a crash is ignored; a damaged one ends the replay with a message. Either way the work
// comes back as it was before that change.
TEST_F(RecoveryTest, ATornOrDamagedLastChangeGivesTheWorkAsItWasBefore)
{
    const auto lastByteFlipped = [](QByteArray bytes) {
        bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
        return bytes;
    };
    // An empty problem means that no message is expected. Three bytes short leaves the last record
    // incomplete, as an interrupted write would; the flipped bit leaves it complete but wrong.
    const std::tuple<const char *, std::function<QByteArray(QByteArray)>, QString> cases[] = {
        {"torn", [](QByteArray bytes) { return bytes.chopped(3); }, QString()},
        {"damaged", lastByteFlipped, QStringLiteral("Its checksum does not match its contents")},
    };
    for (const auto &[what, spoil, problem] : cases) {
        SCOPED_TRACE(what);
        std::vector<std::string> before;
        {
            Program ended(folder);
            doWork(ended.state);
            ended.keepNow();
            ended.state.tvListing.item(2).setText(QStringLiteral("Vegetables"));
            ended.keepNow();
            // Taken between the second and third keep. The renamed category is in a good record
            // and must come back, while the category added next is in the record that gets spoilt
            // and must not.
            before = describe(ended.state);
            Listing::newCategoryNode(ended.state.tvListing, QStringLiteral("Bread"));
            ended.keepNow();
        }
        const QString journal = path(files(QStringLiteral(".journal")).value(0));
        const QByteArray spoilt = spoil(contents(journal));
        write(journal, spoilt);

        Program next(folder);
        // The message about the damaged change comes before the offer, so its answer has to be
        // queued first.
        if (!problem.isEmpty())
            next.desktop.answerMessage();
        next.desktop.answerMessage(MessageAnswer::Yes);
        EXPECT_TRUE(next.keeper.offerLeftovers());
        ASSERT_EQ(next.desktop.prompts().size(), problem.isEmpty() ? 1u : 2u);
        if (!problem.isEmpty()) {
            // '.journal' is 8 characters long, so chopping 8 and adding '.copy' gives the name of
            // the copy the journal belongs to.
            EXPECT_EQ(next.desktop.prompts()[0],
                      message(QStringLiteral("A change kept beside the recovery copy of unsaved work '%1' is damaged: "
                                             "%2.  The work is offered as it was before that change.")
                                  .arg(journal.chopped(8) + QStringLiteral(".copy"), problem),
                              MessageCode::Exclamation));
        }
        EXPECT_EQ(describe(next.state), before);
        // Empties the folder, so that the next round finds its own journal as the first and only
        // one.
        next.keeper.finish();
    }
}

// What the program cannot read is kept for what can; another user's copy is not restored; a copy that was being
// restored when the program stopped is not offered again without a word; the folder is made private.
TEST_F(RecoveryTest, CopiesThisProgramMustNotRestoreAreToldAndNotOffered)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set with chmod because the mode given to a new directory is cut down by the process's umask.
    // The keeper must bring it back to 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    Program maker(folder);
    QByteArray newer = RecoveryCopy::encode(RecoveryCopy::take(maker.state, 1'000'000'000'000));
    // Offset 8 holds the version. A number above the program's own marks the copy as newer work,
    // which has to be left in place and not set aside.
    qToLittleEndian(quint32(7), newer.data() + 8);
    const QString newerCopy = path(QStringLiteral("1-0123456789abcdef.copy"));
    write(newerCopy, newer);
    const QString restoring = path(QStringLiteral("2-0123456789abcdef.copy"));
    write(restoring, RecoveryCopy::encode(RecoveryCopy::take(maker.state, 1'000'000'000'000)));
    // The copy beside this mark is valid; the mark alone makes the keeper set it aside.
    write(path(QStringLiteral("2-0123456789abcdef.restoring")), {});

    const std::vector expected{
        message(QStringLiteral("The recovery copy of unsaved work '%1' was written by a newer Sorvix, in version 7 of "
                               "the copy, which this one cannot read.  It is kept for that Sorvix.")
                    .arg(newerCopy),
                MessageCode::Exclamation),
        message(
            QStringLiteral("The recovery copy of unsaved work '%1' is damaged and cannot be restored.  Sorvix "
                           "stopped while restoring it at an earlier start.  It has been set aside as '%1.damaged'.")
                .arg(restoring),
            MessageCode::Exclamation)};
    {
        Program next(folder);
        next.desktop.answerMessage();
        next.desktop.answerMessage();
        EXPECT_FALSE(next.keeper.offerLeftovers());
        EXPECT_EQ(next.desktop.prompts(), expected);
        EXPECT_EQ(modeOf(folder), 0700);
    }
    EXPECT_EQ(contents(newerCopy), newer);
    // The newer copy stays, beside a lock file made for it. The second copy is renamed, and its
    // mark is gone, so it is not reported at every start.
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("1-0123456789abcdef.copy"), QStringLiteral("1-0123456789abcdef.lock"),
                           QStringLiteral("2-0123456789abcdef.copy.damaged")}));

    // Skipping ends the test at this point, but a failure in the checks above still counts.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a copy to another user takes root";
    // Any owner other than root will do, since the test runs as root here. The copy still has
    // version 7, so the message expected below also shows that the owner is checked before the
    // version.
    ASSERT_EQ(::chown(QFile::encodeName(newerCopy).constData(), 4321, 4321), 0);
    Program next(folder);
    next.desktop.answerMessage();
    EXPECT_FALSE(next.keeper.offerLeftovers());
    EXPECT_EQ(next.desktop.prompts(),
              std::vector{message(QStringLiteral("The recovery copy of unsaved work '%1' belongs to another user, so "
                                                 "it is not restored.")
                                      .arg(newerCopy),
                                  MessageCode::Exclamation)});
    EXPECT_EQ(contents(newerCopy), newer);
}

// Another process holding the folder's lock neither holds up the start nor goes unsaid; once it lets go, copies
// are kept again.
TEST_F(RecoveryTest, AFolderHeldByAnotherProgramIsToldAndCopiesFollowOnceItIsFree)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    // Held by pointer so that it can be closed halfway through the test, which releases the lock.
    // flock() ties a lock to the opened file and not to the process, so this holder shuts out the
    // keeper although both run in one process.
    auto holder = std::make_unique<QFile>(path(QStringLiteral("folder.lock")));
    ASSERT_TRUE(holder->open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(holder->handle(), LOCK_EX | LOCK_NB), 0);
    // An empty file would be reported as damaged if it were looked at. That no prompt is scripted
    // for it shows that leftovers are not touched while the folder is held.
    write(path(QStringLiteral("1-0123456789abcdef.copy")), {});

    Program next(folder);
    EXPECT_FALSE(next.keeper.offerLeftovers());
    next.keeper.waitForFiles();
    QCoreApplication::processEvents();
    const QString held =
        QStringLiteral("Unsaved work is not being kept safe, because another Sorvix keeps the recovery "
                       "copies in '%1' and holds them.  Use Save As to keep it in a file.")
            .arg(folder);
    EXPECT_EQ(next.notices, std::vector{held});
    next.state.bSaved = false;
    next.keepNow();
    // The one copy is the empty file planted above; the keeper has added none of its own.
    EXPECT_EQ(files(QStringLiteral(".copy")).size(), 1);

    holder.reset();
    next.keepNow();
    // The second failed attempt did not repeat the notice. The empty text, sent once the folder
    // was free, withdraws it.
    EXPECT_EQ(next.notices, (std::vector{held, QString()}));
    EXPECT_EQ(files(QStringLiteral(".copy")).size(), 2);
    next.keeper.finish();
}

// Random work, a change at a time: each record, replayed on the state before it, gives the state after it,
// whatever the change did to the numbering.
TEST(RecoveryJournalTest, EachRecordTurnsTheStateBeforeItIntoTheStateAfterIt)
{
    ScriptedDesktop desktop;
    MainState state{desktop};
    NodeCollection &tree = state.tvListing;
    ListBox &list = state.lstSelected;
    Listing::addTopLevelNode(tree);
    // The seed is fixed, so a failing step comes up again when the test is rerun.
    std::mt19937 random(11);
    // Gives a number from 0 to count - 1. count must not be 0, which would divide by zero, so the
    // callers below check for empty lists first.
    const auto any = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    const auto categories = [&] {
        // The top-level node is put in from the start, so the list is never empty and there is
        // always somewhere to add or move an item.
        std::vector<int> found{1};
        for (int i = 2; i <= tree.count(); ++i) {
            if (!Listing::isItem(tree.item(i)))
                found.push_back(i);
        }
        return found;
    };
    RecoveryCopy::Snapshot before = RecoveryCopy::take(state, 0);
    // A removal is undone at the next step half the time: its nodes come back amid the others.
    std::optional<NodeCollection::Subtree> removed;
    for (int step = 1; step <= 400; ++step) {
        if (removed) {
            // Done at the very next step, before any other change, so the tree is still as the
            // removal left it.
            tree.restore(*removed);
            removed.reset();
        } else {
            // Four outcomes in ten add a node and one removes some, so the tree tends to grow and
            // later steps work on larger numberings.
            switch (any(10)) {
            case 0:
            case 1:
                Listing::newCategoryNode(tree, QStringLiteral("category %1").arg(step),
                                         any(2) ? QStringLiteral("K%1").arg(step) : QString());
                break;
            case 2:
            case 3: {
                const std::vector<int> under = categories();
                Listing::newItemNode(tree, tree.item(under[std::size_t(any(int(under.size())))]),
                                     QStringLiteral("item %1").arg(step));
                break;
            }
            case 4:
                if (tree.count() > 1) {
                    // Gives 2 to count, so with 5 nodes any(4) picks from 2 to 5. Node 1 is left
                    // out because a listing must keep its top-level node.
                    const int index = 2 + any(tree.count() - 1);
                    if (any(2))
                        removed = tree.subtree(index);
                    tree.remove(index);
                }
                break;
            case 5:
                tree.item(1 + any(tree.count())).setText(QStringLiteral("renamed %1").arg(step));
                tree.setExpanded(tree.item(1 + any(tree.count())), any(2));
                tree.item(1 + any(tree.count())).setSelected(true);
                break;
            case 6:
                list.addItem(QStringLiteral("entry %1").arg(step), any(5), quint32(any(3)));
                break;
            case 7: {
                // An item to the top of another category, or a category to the top of the list.
                const int index = 2 + any(std::max(tree.count() - 1, 1));
                // With the top-level node alone, any(1) gives 0 and the index is 2, past the end,
                // so the step changes nothing.
                if (index > tree.count())
                    break;
                if (Listing::isItem(tree.item(index))) {
                    const std::vector<int> under = categories();
                    tree.move(index, under[std::size_t(any(int(under.size())))], 0);
                } else {
                    // A category goes back under node 1 and nowhere else. Under another category
                    // its items would lie on a fourth level, which decoding refuses.
                    tree.move(index, 1, 0);
                }
                break;
            }
            default:
                if (list.count() > 0)
                    list.takeRows({any(list.count())});
                state.bSaved = !state.bSaved;
            }
        }
        SCOPED_TRACE(step);
        // The step serves as the time, so the two snapshots differ even when the change did
        // nothing, and the record has to carry the time as well.
        const RecoveryCopy::Snapshot after = RecoveryCopy::take(state, step);
        const QByteArray copy = RecoveryCopy::encode(before);
        RecoveryCopy::Snapshot replayed = RecoveryCopy::decode(copy);
        const RecoveryCopy::Replay replay = RecoveryCopy::replay(
            replayed, copy, RecoveryCopy::journalHeader(copy) + RecoveryCopy::journalRecord(before, after));
        ASSERT_EQ(replay.problem, QString());
        // An incomplete record is ignored without a problem being reported, so the count is needed
        // to show that this one was applied.
        ASSERT_EQ(replay.records, 1);
        // Comparing the encoded bytes covers every field a copy keeps in one go, the time
        // included.
        ASSERT_EQ(RecoveryCopy::encode(replayed), RecoveryCopy::encode(after));
        before = after;
    }
}

// The copy is marked while the tree is rebuilt from it, so that a program stopped meanwhile leaves a copy the
// next start sets aside with a word, rather than offering it again; once restored, the mark goes.
TEST_F(RecoveryTest, ACopyIsMarkedWhileItIsRestored)
{
    // Watches the tree from inside the restore. The one callback that matters is aboutToClear(),
    // called when the old nodes are about to go; if it never came, seen would stay false and the
    // test would fail.
    struct MarkSeen : NodeCollection::Observer
    {
        std::function<bool()> marked;
        bool seen = false;
        void nodeAboutToBeAdded(Node *, int) override {}
        void nodeAdded(Node &) override {}
        void nodeAboutToBeRemoved(Node &) override {}
        void nodeRemoved() override {}
        void nodesAboutToBeInserted(Node &, int, int) override {}
        void nodesInserted(Node &, int, int) override {}
        void nodeAboutToBeMoved(Node &, Node &, int) override {}
        void nodeMoved(Node &) override {}
        void childrenAboutToBeReordered(Node &) override {}
        void childrenReordered(Node &) override {}
        void aboutToClear() override { seen = marked(); }
        void cleared() override {}
        void nodeChanged(Node &) override {}
        void nodeExpandedChanged(Node &) override {}
        void selectedNodeChanged(Node *) override {}
        void ensureVisibleCalled(Node &) override {}
        void labelEditStarted(Node &) override {}
        void setFocusCalled() override {}
    };
    {
        Program ended(folder);
        doWork(ended.state);
        ended.keepNow();
    }
    Program next(folder);
    MarkSeen observer;
    observer.marked = [&] { return files(QStringLiteral(".restoring")).size() == 1; };
    // The tree is given the address of a local variable that is destroyed before next is, so the
    // observer has to be taken off again before the test ends.
    next.state.tvListing.setObserver(&observer);
    next.desktop.answerMessage(MessageAnswer::Yes);
    EXPECT_TRUE(next.keeper.offerLeftovers());
    next.state.tvListing.setObserver(nullptr);
    EXPECT_TRUE(observer.seen);
    EXPECT_EQ(files(QStringLiteral(".restoring")), QStringList());
    next.keeper.finish();
}

// A journal grown past half its copy and a little more is folded into a copy written anew, which starts a journal
// of its own; the work comes back the same either side of it.
TEST_F(RecoveryTest, AJournalGrownLongIsFoldedIntoANewCopy)
{
    Program program(folder);
    doWork(program.state);
    program.keepNow();
    const QString copy = path(files(QStringLiteral(".copy")).value(0));
    const QString journal = path(files(QStringLiteral(".journal")).value(0));
    const QByteArray first = contents(copy);
    bool folded = false;
    // Twelve rounds are a limit, so a keeper that never folds leads to a failed check and not to
    // an endless loop.
    for (int round = 0; round < 12 && !folded; ++round) {
        // A different letter each round, from 'a' up to 'l' at most, makes every round a real
        // change. Each text is 4096 characters, so the journal gains about 8 KiB at a time and
        // soon passes the threshold.
        program.state.tvListing.item(3).setText(QString(MaxTextLength, QChar(u'a' + round)));
        program.keepNow();
        folded = contents(copy) != first;
        const QByteArray whole = contents(copy);
        RecoveryCopy::Snapshot snapshot = RecoveryCopy::decode(whole);
        // Copy and journal must fit together after every round, including the one in which both
        // are replaced.
        EXPECT_EQ(RecoveryCopy::replay(snapshot, whole, contents(journal)).problem, QString());
        ScriptedDesktop desktop;
        MainState restored{desktop};
        RecoveryCopy::restore(restored, snapshot);
        EXPECT_EQ(describe(restored), describe(program.state));
    }
    EXPECT_TRUE(folded);
    // The loop stops at the round that folded, so the journal holds nothing beyond the header made
    // from the new copy. The old records applied to the earlier copy and must not follow this one.
    EXPECT_EQ(contents(journal), RecoveryCopy::journalHeader(contents(copy)));
    program.keeper.finish();
}
