/*
 * Checks the print commands against a scripted desktop that records lines, prompts and document
 * counts. A test fills state.lstSelected, lines up the dialog answers, runs a command and compares
 * the record with what it expects. head(), group() and tail() build the expected lines in the
 * order of printing, with column, weight, size and continuation text. takePrinted() also empties
 * the record, so each call gives only the lines since the one before. One further test covers the
 * order that a SortedListBox keeps.
 */
#include "print/PrintCommands.h"
#include "listing/ListingCommands.h"
#include "selected/SelectedList.h"
#include "support/StateFixture.h"

#include <QLocale>

using Line = ScriptedDesktop::PrintedLine;
using Lines = std::vector<Line>;
using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
const QString footer = QStringLiteral("Created with 'Sorvix 32-1.0'  Sorvix (c) 2026 the Sorvix developers.");

class PrintCommandsTest : public StateFixture
{
protected:
    void SetUp() override
    {
        // The tests refer to categories by node number: Groceries is 1, Fruit 2 and Bread 3.
        tree().item(1).setText(QStringLiteral("Groceries"));
        categoryNode(QStringLiteral("Fruit"));
        categoryNode(QStringLiteral("Bread"));
    }

    void entry(qint32 category, const char *text) { state.lstSelected.addItem(QString::fromUtf8(text), category); }
    // Needs the flag as well as the category, since a real node can have the same number; only the
    // flag tells them apart.
    void misc(const char *text)
    {
        state.lstSelected.addItem(QString::fromUtf8(text), SelectedEntry::miscCategory, SelectedEntry::miscFlag);
    }

    // Prints with the subtitle, answering Print in the print dialog.
    void print(const QString &subtitle = {})
    {
        desktop.answerInput(subtitle);
        desktop.answerPrint();
        printSelectedList(state);
    }

    // Subtitle and entries are the only lines expected at column 5; all others have -1.
    static Line line(const QString &text, int column, bool bold, double size, bool kept = false,
                     const QString &continued = {}, int hangingIndent = 0)
    {
        // Fills PrintedLine by position, so the order here must be that of its fields.
        return {text, column, bold, size, kept, continued, hangingIndent};
    }
    // sizeBefore: the printer's size when the print starts, 10 after an earlier print.
    static Lines head(const QString &subtitle = {}, double sizeBefore = 0)
    {
        // The blank line goes out before the print has set a size of its own, which is why it
        // alone has sizeBefore.
        Lines lines{line({}, -1, false, sizeBefore), line(QStringLiteral("Groceries"), -1, true, 18)};
        if (!subtitle.isEmpty())
            lines.push_back(line(subtitle, 5, false, 12));
        lines.push_back(line({}, -1, false, 12));
        return lines;
    }
    static void group(Lines &lines, const QString &heading, std::initializer_list<const char *> entries)
    {
        // Whatever wraps in a group goes on two columns further in.
        lines.push_back(line({}, -1, true, 12, false, {}, 2));
        // Only the heading is marked as kept, and only the entries have a text for the page they
        // continue on.
        lines.push_back(line(heading, -1, true, 12, true, {}, 2));
        for (const char *text : entries)
            lines.push_back(
                line(QString::fromUtf8(text), 5, false, 12, false, heading + QStringLiteral(" (continued)"), 2));
    }
    static void tail(Lines &lines)
    {
        lines.push_back(line({}, -1, false, 12));
        lines.push_back(line(footer, -1, true, 6));
    }
};
} // namespace

TEST_F(PrintCommandsTest, GroupsByCategoryNumberThenTextWithMiscAfterAndAFooter)
{
    // Added out of order on purpose: Fruit (2) must come before Bread (3), "a" before "B" whatever
    // the case, and the typed entry last although it was added second.
    entry(3, "B");
    misc("A");
    entry(2, "C");
    entry(3, "a");
    print(QStringLiteral("  Saturday "));

    EXPECT_EQ(desktop.prompts(),
              (Prompts{{ScriptedDesktop::PromptKind::Input,
                        QStringLiteral("Enter a SUBTITLE for the 'Groceries' list or select 'CANCEL' to print without "
                                       "one:"),
                        0, QStringLiteral("Sorvix Edit...")},
                       {ScriptedDesktop::PromptKind::Print, {}, 0, {}}}));
    // The subtitle is printed as typed, with its blanks in front and behind.
    Lines expected = head(QStringLiteral("  Saturday "));
    group(expected, QStringLiteral("Fruit"), {"C"});
    group(expected, QStringLiteral("Bread"), {"a", "B"});
    group(expected, QStringLiteral("Misc. Items"), {"A"});
    tail(expected);
    EXPECT_EQ(desktop.takePrinted(), expected);
    EXPECT_EQ(desktop.documentsEnded(), 1);
    // The current entry ends up on the last of the four rows, and the list still counts as saved.
    EXPECT_EQ(state.lstSelected.listIndex(), 3);
    EXPECT_TRUE(state.bSaved);
}

TEST_F(PrintCommandsTest, ABlankSubtitlePrintsNoLineAndAnEmptyListPrintsTitleAndFooter)
{
    double sizeBefore = 0;
    for (const char *subtitle : {"", "   "}) {
        print(QString::fromLatin1(subtitle));
        // exchange() gives 0 for the first pass and leaves 10 for the second, as the same desktop
        // has printed by then.
        Lines expected = head({}, std::exchange(sizeBefore, 10));
        tail(expected);
        EXPECT_EQ(desktop.takePrinted(), expected) << '"' << subtitle << '"';
    }
}

TEST_F(PrintCommandsTest, FiveDigitGroupsFollowMiscAndAGoneCategorySaysSo)
{
    // No node has the number 7 or 10000. Both get the same heading but stay two groups, because 7
    // sorts before the 9999 of Misc and 10000 after it.
    entry(10000, "far");
    misc("typed");
    entry(7, "orphan");
    entry(2, "pear");
    print();

    Lines expected = head();
    group(expected, QStringLiteral("Fruit"), {"pear"});
    group(expected, QStringLiteral("(A category no longer in the listing)"), {"orphan"});
    group(expected, QStringLiteral("Misc. Items"), {"typed"});
    group(expected, QStringLiteral("(A category no longer in the listing)"), {"far"});
    tail(expected);
    EXPECT_EQ(desktop.takePrinted(), expected);
}

TEST_F(PrintCommandsTest, MiscIsNeverTakenForARealNode9999)
{
    // Adds nodes until the last one has the number 9999, the same as that of the Misc category.
    while (tree().count() < 9999)
        itemNode(tree().item(2), QStringLiteral("filler"));
    tree().item(9999).setText(QStringLiteral("Node 9999"));
    // The typed entry is added first, yet must print after the real one: the number is equal, so
    // the flag has to decide both order and heading.
    misc("typed");
    entry(9999, "real");
    print();

    Lines expected = head();
    group(expected, QStringLiteral("Node 9999"), {"real"});
    group(expected, QStringLiteral("Misc. Items"), {"typed"});
    tail(expected);
    EXPECT_EQ(desktop.takePrinted(), expected);
}

TEST_F(PrintCommandsTest, ANumberOfSixDigitsStopsThePrintWithTheRestriction)
{
    entry(2, "fine");
    // One digit more than the 10000 that still prints in the test above.
    entry(100000, "too far");
    entry(3, "never reached");
    desktop.answerMessage();
    desktop.answerInput({});
    printSelectedList(state);

    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("This version of Sorvix is restricted to 1 million items!  You may create "
                                     "additional (smaller) databases with Sorvix to get around this limitation, or "
                                     "contact us for possible upgrades (see the Help About box for information on how "
                                     "to contact us)."),
                      16, QStringLiteral("Sorvix Information")));
    // The entries are sorted before anything is printed, so the stop leaves no half-printed
    // document behind.
    EXPECT_TRUE(desktop.takePrinted().empty());
    EXPECT_EQ(desktop.documentsEnded(), 0);
    // Only "fine" got into the sorted list; the entry after the one that stopped the print was not
    // looked at.
    EXPECT_EQ(state.lstSortSelected.count(), 1);
}

TEST_F(PrintCommandsTest, CancelInThePrintDialogPrintsNothingAndAPrintIntoAFileSaysWhere)
{
    entry(2, "pear");
    desktop.answerInput(QStringLiteral("Saturday"));
    desktop.answerPrint(false);
    printSelectedList(state);
    EXPECT_EQ(desktop.prompts().back().kind, ScriptedDesktop::PromptKind::Print);
    EXPECT_TRUE(desktop.takePrinted().empty());
    EXPECT_EQ(desktop.documentsEnded(), 0);

    desktop.setOutputFile(QStringLiteral("/home/ann/Groceries.pdf"));
    desktop.answerInput(QStringLiteral("Saturday"));
    desktop.answerPrint(true);
    // The path is handed back to the caller. The print dialog stays the last prompt, so no message
    // box announces the file.
    EXPECT_EQ(printSelectedList(state), QStringLiteral("/home/ann/Groceries.pdf"));
    EXPECT_EQ(desktop.documentsEnded(), 1);
    EXPECT_EQ(desktop.prompts().back().kind, ScriptedDesktop::PromptKind::Print);
}

TEST(SortedListBoxTest, OrdersByTheDesktopLanguageWithoutRegardToCaseAndKeepsItemData)
{
    // The default locale belongs to the whole process, so it is kept here and put back after the
    // loop for the tests that follow.
    const QLocale before;
    // Texts that differ only in case keep the order they were added in: b, A, a, C, B comes out as
    // A, a, b, B, C.
    const struct
    {
        QLocale locale;
        std::vector<const char *> added;
        std::vector<const char *> sorted;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany),
         {"coop", "Zucchini", "Äpfel", "Éclair", "co-op", "Coffee", "apfel", "Apfel", "eclair"},
         {"apfel", "Apfel", "Äpfel", "Coffee", "coop", "co-op", "eclair", "Éclair", "Zucchini"}},
        {QLocale(QLocale::English, QLocale::UnitedStates), {"b", "A", "a", "C", "B"}, {"A", "a", "b", "B", "C"}},
        // Swedish puts Ä after Z.
        {QLocale(QLocale::Swedish, QLocale::Sweden), {"Äpple", "Zebra", "Apa"}, {"Apa", "Zebra", "Äpple"}},
        // Without a language: the Unicode default order, still blind to case.
        {QLocale::c(), {"Zucchini", "Äpfel", "apfel"}, {"apfel", "Äpfel", "Zucchini"}},
    };
    for (const auto &c : cases) {
        QLocale::setDefault(c.locale);
        // Built after the locale is set, so that each case sorts by its own language.
        SortedListBox list;
        // Each text carries its place in added as item data, so a row whose data did not move
        // along with its text is found out below.
        for (std::size_t i = 0; i < c.added.size(); ++i)
            list.addItem(QString::fromUtf8(c.added[i]), static_cast<qint32>(i));
        QStringList texts, wanted;
        for (int row = 0; row < list.count(); ++row) {
            texts << list.entry(row).text;
            EXPECT_EQ(QString::fromUtf8(c.added[static_cast<std::size_t>(list.entry(row).itemData)]), texts.last());
        }
        for (const char *text : c.sorted)
            wanted << QString::fromUtf8(text);
        EXPECT_EQ(texts, wanted) << c.locale.name().toStdString() << ": " << texts.join(' ').toStdString();
    }
    QLocale::setDefault(before);

    SortedListBox list;
    for (const char *text : {"b", "c", "a"})
        list.addItem(QString::fromLatin1(text));
    // Added to a list already in order (a, b, c), it has to go in between, at row 1, not at the
    // end.
    list.addItem(QStringLiteral("aa"));
    EXPECT_EQ(list.entry(1).text, QStringLiteral("aa"));
}

TEST_F(PrintCommandsTest, PreviewAsksAsPrintDoesAndShowsTheSameDocument)
{
    entry(3, "B");
    misc("A");
    print(QStringLiteral("Saturday"));
    const Lines printed = desktop.takePrinted();
    EXPECT_EQ(desktop.pageNumbers(), (std::pair<QString, double>{QStringLiteral("Page %1 of %2"), 6}));
    EXPECT_EQ(desktop.minimumMargins(), 15);

    desktop.answerInput(QStringLiteral("Saturday"));
    previewSelectedList(state);
    // The subtitle question, and no print dialog: the preview has its own Print.
    ASSERT_EQ(desktop.prompts().size(), 3u);
    EXPECT_EQ(desktop.prompts()[2], desktop.prompts()[0]);
    Lines previewed = desktop.takePrinted();
    // The preview is the second document on this desktop, so its first line has the size 10 where
    // the print had 0. That is the one difference allowed, and it is evened out here.
    previewed.front().size = 0;
    EXPECT_EQ(previewed, printed);
    EXPECT_EQ(desktop.documentsPreviewed(), 1);
    // Still the 1 of the print above: a preview does not count as a printed document.
    EXPECT_EQ(desktop.documentsEnded(), 1);
}

TEST_F(PrintCommandsTest, PrintSetupShowsThePrinterDialogAndNothingElse)
{
    desktop.answerPrinterSetup();
    printSetup(state);
    EXPECT_EQ(desktop.prompts(), (Prompts{{ScriptedDesktop::PromptKind::PrinterSetup, {}, 0, {}}}));
    EXPECT_TRUE(desktop.takePrinted().empty());
    // The list is empty here, and going through the setup does not enable Print.
    EXPECT_FALSE(enabled(Command::Print));
}

TEST_F(PrintCommandsTest, AfterARemovalEntriesPrintUnderTheirOwnCategoryOrAsGone)
{
    // Groceries (1), Fruit (2), Bread (3), then Dairy (4) with its item, and Bagel under Bread.
    Node &dairy = categoryNode(QStringLiteral("Dairy"));
    itemNode(dairy, QStringLiteral("Milk"));
    Node &pear = itemNode(tree().item(2), QStringLiteral("pear"));
    Node &bagel = itemNode(tree().item(3), QStringLiteral("Bagel"));
    // The nodes are numbered in the order they were made, so item 5 is Milk. addPickedItem() works
    // on the selected node, hence one selection before each call.
    for (Node *picked : {&pear, &bagel, &tree().item(5)}) {
        picked->setSelected(true);
        addPickedItem(state);
    }
    misc("typed");

    // Bread goes, and Bagel's category with it, while Dairy was made after Bread and stays. Milk
    // must still find Dairy, and Bagel must not end up under another category.
    tree().item(3).setSelected(true);
    removeSelection(state);
    print();

    Lines expected = head();
    group(expected, QStringLiteral("Fruit"), {"pear"});
    group(expected, QStringLiteral("Dairy"), {"Milk"});
    group(expected, QStringLiteral("Misc. Items"), {"typed"});
    // This group comes after Misc, unlike the orphan with number 7 in the earlier test, which came
    // before it.
    group(expected, QStringLiteral("(A category no longer in the listing)"), {"Bagel"});
    tail(expected);
    EXPECT_EQ(desktop.takePrinted(), expected);
}
