#include "print/PrintCommands.h"
#include "listing/ListingCommands.h"
#include "selected/SelectedList.h"
#include "support/StateFixture.h"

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
        tree().item(1).setText(QStringLiteral("Groceries"));
        categoryNode(QStringLiteral("Fruit"));
        categoryNode(QStringLiteral("Bread"));
    }

    void entry(qint32 category, const char *text) { state.lstSelected.addItem(QString::fromUtf8(text), category); }
    void misc(const char *text)
    {
        state.lstSelected.addItem(QString::fromUtf8(text), SelectedEntry::miscCategory, SelectedEntry::miscFlag);
    }

    void print(const QString &subtitle = {})
    {
        desktop.answerInput(subtitle);
        printSelectedList(state);
    }

    // sizeBefore: the printer's size when the print starts, 10 after an earlier print.
    static Lines head(const QString &subtitle = {}, double sizeBefore = 0)
    {
        Lines lines{{{}, -1, false, sizeBefore}, {QStringLiteral("Groceries"), -1, true, 18}};
        if (!subtitle.isEmpty())
            lines.push_back({subtitle, 5, false, 12});
        lines.push_back({{}, -1, false, 12});
        return lines;
    }
    static void group(Lines &lines, const QString &heading, std::initializer_list<const char *> entries)
    {
        lines.push_back({{}, -1, true, 12});
        lines.push_back({heading, -1, true, 12, true});
        for (const char *text : entries)
            lines.push_back({QString::fromUtf8(text), 5, false, 12});
    }
    static void tail(Lines &lines)
    {
        lines.push_back({{}, -1, false, 12});
        lines.push_back({footer, -1, true, 6});
    }
};
} // namespace

TEST_F(PrintCommandsTest, GroupsByCategoryNumberThenTextWithMiscAfterAndAFooter)
{
    entry(3, "B");
    misc("A");
    entry(2, "C");
    entry(3, "a");
    print(QStringLiteral("  Saturday "));

    EXPECT_EQ(desktop.prompts(),
              (Prompts{{ScriptedDesktop::PromptKind::Input,
                        QStringLiteral("Enter a SUBTITLE for the 'Groceries' list or select 'CANCEL' to print without "
                                       "one:"),
                        0, QStringLiteral("Sorvix Edit...")}}));
    Lines expected = head(QStringLiteral("  Saturday "));
    group(expected, QStringLiteral("Fruit"), {"C"});
    group(expected, QStringLiteral("Bread"), {"a", "B"});
    group(expected, QStringLiteral("Misc. Items"), {"A"});
    tail(expected);
    EXPECT_EQ(desktop.takePrinted(), expected);
    EXPECT_EQ(desktop.documentsEnded(), 1);
    EXPECT_EQ(state.lstSelected.listIndex(), 3);
    EXPECT_TRUE(state.bSaved);
}

TEST_F(PrintCommandsTest, ABlankSubtitlePrintsNoLineAndAnEmptyListPrintsTitleAndFooter)
{
    double sizeBefore = 0;
    for (const char *subtitle : {"", "   "}) {
        print(QString::fromLatin1(subtitle));
        Lines expected = head({}, std::exchange(sizeBefore, 10));
        tail(expected);
        EXPECT_EQ(desktop.takePrinted(), expected) << '"' << subtitle << '"';
    }
}

TEST_F(PrintCommandsTest, FiveDigitGroupsFollowMiscAndAGoneCategorySaysSo)
{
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
    while (tree().count() < 9999)
        itemNode(tree().item(2), QStringLiteral("filler"));
    tree().item(9999).setText(QStringLiteral("Node 9999"));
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
    entry(100000, "too far");
    entry(3, "never reached");
    desktop.answerMessage();
    print();

    EXPECT_EQ(desktop.prompts().back(),
              message(QStringLiteral("This version of Sorvix is restricted to 1 million items!  You may create "
                                     "additional (smaller) databases with Sorvix to get around this limitation, or "
                                     "contact us for possible upgrades (see the Help About box for information on how "
                                     "to contact us)."),
                      16, QStringLiteral("Sorvix Information")));
    EXPECT_TRUE(desktop.takePrinted().empty());
    EXPECT_EQ(desktop.documentsEnded(), 0);
    EXPECT_EQ(state.lstSortSelected.count(), 1);
}

TEST_F(PrintCommandsTest, WithoutAPrinterSaysSoAndDoesNothingElse)
{
    entry(2, "pear");
    desktop.setPrinterReady(false);
    desktop.answerMessage();
    printSelectedList(state);
    EXPECT_EQ(desktop.prompts(),
              Prompts{message(QStringLiteral("There is no printer to print on.  Choose a printer, or a file to print "
                                             "into, with Print Setup first."),
                              64)});
    EXPECT_TRUE(desktop.takePrinted().empty());
    EXPECT_EQ(desktop.documentsEnded(), 0);
}

TEST(SortedListBoxTest, OrdersWithoutRegardToCaseAndKeepsItemData)
{
    SortedListBox list;
    const std::pair<const char *, int> added[] = {{"b", 1}, {"A", 2}, {"a", 3}, {"C", 4}, {"B", 5}};
    for (const auto &[text, data] : added)
        list.addItem(QString::fromLatin1(text), data);
    QStringList texts;
    std::vector<int> data;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.entry(i).text;
        data.push_back(list.entry(i).itemData);
    }
    EXPECT_EQ(texts, (QStringList{"A", "a", "b", "B", "C"}));
    EXPECT_EQ(data, (std::vector<int>{2, 3, 1, 5, 4}));
    list.addItem(QStringLiteral("aa"), 6);
    EXPECT_EQ(list.entry(2).text, QStringLiteral("aa"));
}

TEST_F(PrintCommandsTest, PrintSetupShowsThePrinterDialogAndNothingElse)
{
    desktop.answerPrinterSetup();
    printSetup(state);
    EXPECT_EQ(desktop.prompts(), (Prompts{{ScriptedDesktop::PromptKind::PrinterSetup, {}, 0, {}}}));
    EXPECT_TRUE(desktop.takePrinted().empty());
    EXPECT_FALSE(enabled(Command::Print));
}

TEST_F(PrintCommandsTest, AfterARemovalEntriesPrintUnderTheirOwnCategoryOrAsGone)
{
    // Groceries (1), Fruit (2), Bread (3), then Dairy (4) with its item, and Bagel under Bread.
    Node &dairy = categoryNode(QStringLiteral("Dairy"));
    itemNode(dairy, QStringLiteral("Milk"));
    Node &pear = itemNode(tree().item(2), QStringLiteral("pear"));
    Node &bagel = itemNode(tree().item(3), QStringLiteral("Bagel"));
    for (Node *picked : {&pear, &bagel, &tree().item(5)}) {
        picked->setSelected(true);
        addPickedItem(state);
    }
    misc("typed");

    tree().item(3).setSelected(true);
    removeSelection(state);
    print();

    Lines expected = head();
    group(expected, QStringLiteral("Fruit"), {"pear"});
    group(expected, QStringLiteral("Dairy"), {"Milk"});
    group(expected, QStringLiteral("Misc. Items"), {"typed"});
    group(expected, QStringLiteral("(A category no longer in the listing)"), {"Bagel"});
    tail(expected);
    EXPECT_EQ(desktop.takePrinted(), expected);
}
