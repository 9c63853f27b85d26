// Before any header that brings in GoogleTest, which looks for printers as it is first read.
#include "support/QStringPrinter.h"

#include "files/StateFolder.h"
#include "listing/ListingCommands.h"
#include "selected/SelectedList.h"
#include "store/KeptPicks.h"
#include "store/NewListing.h"
#include "store/OpenListing.h"
#include "support/ListingFixture.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {
// One entry of the Selected List cut down to its text, its number and its misc flag, so that whole
// lists compare with ==. GoogleTest finds PrintTo through argument-dependent lookup and uses it in
// failure messages.
struct Shown
{
    QString text;
    qint32 category;
    bool misc;
    bool operator==(const Shown &) const = default;
    friend void PrintTo(const Shown &shown, std::ostream *out)
    {
        *out << shown.text.toStdString() << '/' << shown.category << (shown.misc ? " misc" : "");
    }
};

class KeptPicksTest : public ListingFixture
{
protected:
    void SetUp() override
    {
        // The order the open tree gives these rows matters to the tests: Fruit has two items, so
        // Veg does not keep its file key 3 as its node number.
        listing = pathOf(QStringLiteral("shopping.sorvix"));
        runSql(listing, "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                        "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);"
                        "INSERT INTO Category VALUES (-1, 1, 'Shopping'), (-1, 2, 'Fruit'), (-1, 3, 'Veg');"
                        "INSERT INTO Item VALUES (2, 'Apples'), (2, 'Pears'), (3, 'Leeks'), (1, 'Candles');");
        other = pathOf(QStringLiteral("other.sorvix"));
        runSql(other, "CREATE TABLE Category (SX_Valid_Table BOOLEAN, Key SMALLINT, Desc TEXT);"
                      "CREATE TABLE Item (Cat SMALLINT, Desc TEXT);"
                      "INSERT INTO Category VALUES (-1, 1, 'Other');");
    }

    // Picks as a person would: selects the first node with this text, in order of number, then has
    // addPickedItem work on that selection. An unknown text is a non-fatal failure, so the test
    // runs on without the pick.
    void pick(const QString &text)
    {
        for (int number = 1; number <= tree().count(); ++number) {
            if (tree().item(number).text() == text) {
                tree().item(number).setSelected(true);
                addPickedItem(state);
                return;
            }
        }
        ADD_FAILURE() << "no node " << text.toStdString();
    }

    // Keeps the order of the list box, so comparing the result also checks the order of the
    // entries.
    std::vector<Shown> shown() const
    {
        std::vector<Shown> entries;
        for (const ListBox::Entry &entry : state.lstSelected.entries())
            entries.push_back({entry.text, entry.itemData, SelectedEntry::isMisc(entry)});
        return entries;
    }

    QString keptFile() const { return KeptPicks::fileFor(listing); }

    QString listing;
    QString other;
};

// Returns the permission bits with setuid, setgid and sticky, without the file type. A failed stat
// gives -1, which equals no mode, so a missing file fails the comparison with 0600.
int modeOf(const QString &path)
{
    // The word struct is required, because the function stat hides the type of the same name.
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

TEST_F(KeptPicksTest, PicksComeBackUnderTheirCategoriesWhenTheListingOpensAgain)
{
    openListingFile(state, listing);
    // Picked in an order unlike the tree's, so that the comparison after reopening shows the
    // list's own order was kept.
    pick(QStringLiteral("Leeks"));
    pick(QStringLiteral("Apples"));
    pick(QStringLiteral("Candles"));
    // Stamps is in no category of the listing. It stands for a typed entry and has to come back
    // from the kept picks alone.
    state.lstSelected.addItem(QStringLiteral("Stamps"), SelectedEntry::miscCategory, SelectedEntry::miscFlag);

    // Opening another listing closes this one.
    openListingFile(state, other);
    EXPECT_EQ(state.lstSelected.count(), 0);
    EXPECT_EQ(modeOf(keptFile()), 0600);
    EXPECT_EQ(modeOf(stateFolder()), 0700);
    // The picks are stored beside the listing, not in it: its own file must not gain the typed
    // text.
    EXPECT_FALSE(bytesOf(listing).contains("Stamps"));

    openListingFile(state, listing);
    // The number is the category's node number in the reopened tree, not its key in the file.
    // Leeks has 5 although Veg has key 3, which fits Fruit at 2 with its two items at 3 and 4
    // before Veg.
    const std::vector<Shown> expected{{QStringLiteral("Leeks"), 5, false},
                                      {QStringLiteral("Apples"), 2, false},
                                      {QStringLiteral("Candles"), 1, false},
                                      {QStringLiteral("Stamps"), 9999, true}};
    EXPECT_EQ(shown(), expected);
    // Part of the open, not a change of its own.
    EXPECT_FALSE(state.history.stack().canUndo());
    // Restoring entries must not mark the listing as changed, or closing it untouched would look
    // like unsaved work.
    EXPECT_TRUE(state.bSaved);
    EXPECT_TRUE(enabled(Command::Print));
    EXPECT_TRUE(desktop.prompts().empty());
}

TEST_F(KeptPicksTest, AnEntryWhoseItemIsGoneComesBackTyped)
{
    openListingFile(state, listing);
    pick(QStringLiteral("Apples"));
    pick(QStringLiteral("Pears"));
    pick(QStringLiteral("Leeks"));
    // Closing has to come before the SQL below, so that the picks are kept with the old texts and
    // meet the changed ones at the next open.
    newListing(state);

    // Leeks itself stays and only its category is renamed. Its pick still comes back as typed, so
    // a match needs the category's text as well as the item's; Pears, with both unchanged, returns
    // under 2.
    runSql(listing, "UPDATE Item SET Desc = 'Green apples' WHERE Desc = 'Apples';"
                    "UPDATE Category SET Desc = 'Vegetables' WHERE Desc = 'Veg';");
    openListingFile(state, listing);
    const std::vector<Shown> expected{{QStringLiteral("Apples"), 9999, true},
                                      {QStringLiteral("Pears"), 2, false},
                                      {QStringLiteral("Leeks"), 9999, true}};
    EXPECT_EQ(shown(), expected);
}

TEST_F(KeptPicksTest, RemoveAllItemsEmptiesWhatIsKept)
{
    openListingFile(state, listing);
    pick(QStringLiteral("Apples"));
    pick(QStringLiteral("Pears"));
    // Closing and reopening makes the two entries restored ones, so the removal is tried on a list
    // that came from the kept file.
    newListing(state);
    openListingFile(state, listing);
    ASSERT_EQ(state.lstSelected.count(), 2);

    // The answer is queued first, because removeAllItems asks before it empties the list.
    desktop.answerMessage(MessageAnswer::Yes);
    removeAllItems(state);
    // Checked before any close: the removal itself deletes the file.
    EXPECT_FALSE(QFileInfo::exists(keptFile()));
    // Nothing to keep at the close either, and nothing comes back.
    newListing(state);
    openListingFile(state, listing);
    EXPECT_EQ(state.lstSelected.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(keptFile()));
}

TEST_F(KeptPicksTest, ADamagedOrForeignKeptFileIsSetAsideWithAMessage)
{
    const QString absolute = QFileInfo(listing).absoluteFilePath();
    // Builds a kept file that is valid but for what the caller varies. The first arg fills %1 with
    // the version; the two-argument call then fills %2 and %3 in one pass, so a percent sign in
    // the path is not taken for a place marker.
    const auto json = [&](const QString &entries, const QString &path, int version = 1) {
        return QStringLiteral(R"({"format":"sorvix-kept-picks","version":%1,"listing":"%2","entries":%3})")
            .arg(version)
            .arg(path, entries)
            .toUtf8();
    };
    // Each case after the first two has the right format and spoils one thing further in, so the
    // message shows which check caught it.
    const struct
    {
        const char *label;
        QByteArray bytes;
        QString problem;
    } cases[] = {
        {"not JSON", "{\"format\":", QStringLiteral("it is not a list the program wrote")},
        {"another program's", R"({"format":"other","version":1,"listing":"x","entries":[]})",
         QStringLiteral("it is not a list the program wrote")},
        {"another version", json(QStringLiteral("[]"), absolute, 2),
         QStringLiteral("it was written by another version of the program")},
        {"another listing's", json(QStringLiteral("[]"), QStringLiteral("/elsewhere/list.sorvix")),
         QStringLiteral("it belongs to another listing")},
        {"a number for a text", json(QStringLiteral(R"([{"text":7}])"), absolute),
         QStringLiteral("an entry's text is not a text")},
        {"an empty text", json(QStringLiteral(R"([{"text":""}])"), absolute),
         QStringLiteral("an entry's text is empty or too long")},
        {"a text past the limit",
         json(QStringLiteral(R"([{"text":"%1"}])").arg(QString(5000, QLatin1Char('x'))), absolute),
         QStringLiteral("an entry's text is empty or too long")},
        {"a field of its own", json(QStringLiteral(R"([{"text":"Apples","colour":"red"}])"), absolute),
         QStringLiteral("an entry is not one the program wrote")},
        {"entries that are no list", json(QStringLiteral(R"({"text":"Apples"})"), absolute),
         QStringLiteral("its entries are not a list the program keeps")},
    };
    // The kept file is written by hand below, so its folder has to exist already.
    QDir().mkpath(stateFolder());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the previous round's set-aside file, so the checks below can find only this
        // round's.
        QFile::remove(keptFile() + QStringLiteral(".damaged"));
        // Moves away from the listing before its kept file is planted; closing it afterwards could
        // replace the planted bytes, and the next open must read them.
        openListingFile(state, other);
        writeBytes(keptFile(), c.bytes);
        desktop.answerMessage();
        openListingFile(state, listing);
        EXPECT_EQ(state.lstSelected.count(), 0);
        // Prompts pile up over the rounds, so the last one belongs to this case.
        EXPECT_EQ(desktop.prompts().back(),
                  message(QStringLiteral("The Selected List kept for '%1' is damaged and cannot be restored: %2.  It "
                                         "has been set aside as '%3'.")
                              .arg(listing, c.problem, keptFile() + QStringLiteral(".damaged")),
                          48));
        EXPECT_FALSE(QFileInfo::exists(keptFile()));
        // Setting aside keeps the bytes as they were, so the damaged list can still be looked at.
        EXPECT_EQ(bytesOf(keptFile() + QStringLiteral(".damaged")), c.bytes);
    }

    // Larger than any list the program keeps: not read at all.
    openListingFile(state, other);
    {
        // The inner block closes the file before the listing opens. One byte over the limit is the
        // smallest size refused, and resize reaches it without writing content.
        QFile huge(keptFile());
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(KeptPicks::maxFileSize + 1));
    }
    desktop.answerMessage();
    openListingFile(state, listing);
    EXPECT_TRUE(desktop.prompts().back().text.contains(QStringLiteral("it is larger than any list the program keeps")));

    // A link is not followed, whatever it leads to.
    openListingFile(state, other);
    QFile::remove(keptFile() + QStringLiteral(".damaged"));
    // The link leads to an existing, readable file, so a refusal must come from its being a link
    // and not from a failed read.
    ASSERT_TRUE(QFile::link(listing, keptFile()));
    desktop.answerMessage();
    openListingFile(state, listing);
    EXPECT_TRUE(desktop.prompts().back().text.contains(QStringLiteral("it is a symbolic link")));
    // The link itself was moved aside, not the file it points to.
    EXPECT_TRUE(QFileInfo(keptFile() + QStringLiteral(".damaged")).isSymLink());
}

// A state folder that cannot be made: the listing closes all the same, and the person is told the picks are lost.
TEST_F(KeptPicksTest, PicksThatCannotBeKeptAreSaidSoAndTheListingClosesAllTheSame)
{
    openListingFile(state, listing);
    pick(QStringLiteral("Apples"));
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    // A plain file where the state home should be: no folder can be made beneath it, whatever the
    // user's rights.
    writeBytes(pathOf(QStringLiteral("notAFolder")), "x");
    qputenv("XDG_STATE_HOME", QFile::encodeName(pathOf(QStringLiteral("notAFolder"))));
    desktop.answerMessage();
    openListingFile(state, other);
    // Put back before the checks, because a failed ASSERT leaves the function at once and later
    // tests in this process would inherit the broken path.
    qputenv("XDG_STATE_HOME", stateHome);

    EXPECT_EQ(state.dbName, other);
    EXPECT_EQ(state.lstSelected.count(), 0);
    // Exactly one message is expected, and the fatal check also guards the indexing below.
    ASSERT_EQ(desktop.prompts().size(), 1u);
    // Compares the beginning only, as the reason follows the colon.
    EXPECT_TRUE(desktop.prompts()[0].text.startsWith(
        QStringLiteral("The Selected List of '%1' cannot be kept for the next time it opens: ").arg(listing)))
        << desktop.prompts()[0].text.toStdString();
    EXPECT_EQ(desktop.prompts()[0].code, 48);
}
