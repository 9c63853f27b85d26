// Before any header that brings in GoogleTest, which looks for printers as it is first read.
#include "support/QStringPrinter.h"

#include "print/PrintCommands.h"
#include "selected/SelectedList.h"
#include "selected/SelectedListExport.h"
#include "selected/SelectedListText.h"
#include "support/ListingFixture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

using Prompts = std::vector<ScriptedDesktop::Prompt>;
using Kind = ScriptedDesktop::PromptKind;

namespace {
// Gives each test a selected list of three groups: two real categories and the typed entries.
// Dialog answers are queued on the scripted desktop before a command runs, and the prompts it
// recorded are compared afterwards.
class SelectedListOutTest : public ListingFixture
{
protected:
    // Picked in an order unlike the print's: categories and texts out of order, a typed entry in between.
    void SetUp() override
    {
        // Veg comes before Fruit in the tree but is picked later, so output in picking order would
        // put Fruit first. The list's rows end up as 0 pears, 1 Milk, 2 Leeks, 3 Äpfel, and the
        // selection test below relies on these numbers.
        Node &veg = categoryNode(QStringLiteral("Veg"));
        Node &fruit = categoryNode(QStringLiteral("Fruit & <Nuts>"));
        pick(fruit, QStringLiteral("pears"));
        // The comma, quotes and line break are there for the formats to disagree on: plain text
        // and Markdown turn the break into a space, HTML escapes the quotes, and CSV must carry
        // all of them through.
        state.lstSelected.addItem(QStringLiteral("Milk, \"fresh\"\nand cold"), 9999, SelectedEntry::miscFlag);
        pick(veg, QStringLiteral("Leeks"));
        pick(fruit, QStringLiteral("Äpfel"));
    }

    void pick(Node &category, const QString &text)
    {
        // The node has to be selected first, since addPickedItem is given only the state and finds
        // the item through the tree's selection.
        itemNode(category, text).setSelected(true);
        addPickedItem(state);
    }

    // Returns what lies at the path afterwards, whether or not the export wrote it: after a No
    // that is the old content.
    QString exportTo(const QString &path)
    {
        desktop.chooseFile(path);
        exportSelectedList(state);
        return QString::fromUtf8(bytesOf(path));
    }
};
} // namespace

TEST_F(SelectedListOutTest, TextGroupsEntriesAsTheyPrint)
{
    // Groups follow the tree, with the typed entries last. Within a group the entries are sorted
    // by letter, so Äpfel stands before pears, where plain character codes would put it behind.
    EXPECT_EQ(SelectedListText::plainText(SelectedListText::groupsToCopy(state)),
              QStringLiteral("Veg\nLeeks\n\nFruit & <Nuts>\nÄpfel\npears\n\nMisc. Items\nMilk, \"fresh\" and cold\n"));
    EXPECT_EQ(SelectedListText::html(SelectedListText::groupsToCopy(state)),
              QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n"
                             "<h3>Veg</h3>\n<ul>\n<li>Leeks</li>\n</ul>\n"
                             "<h3>Fruit &amp; &lt;Nuts&gt;</h3>\n<ul>\n<li>Äpfel</li>\n<li>pears</li>\n</ul>\n"
                             "<h3>Misc. Items</h3>\n<ul>\n<li>Milk, &quot;fresh&quot;\nand cold</li>\n</ul>\n"
                             "</body></html>\n"));
}

TEST_F(SelectedListOutTest, TwoOrMoreSelectedEntriesAreCopiedAloneAndOneIsNot)
{
    ListBox &list = state.lstSelected;
    // Clears whatever selection the picks left, so that exactly the rows named below count.
    for (int row = 0; row < list.count(); ++row)
        list.setSelected(row, false);
    // A single selected row is no choice of what to copy: all three groups still come out.
    list.setSelected(3, true);
    EXPECT_EQ(SelectedListText::groupsToCopy(state).size(), 3u);
    // Rows 2 and 3 are Leeks and Äpfel. Their groups shrink to the selected entries, and the group
    // without one is left out with its heading.
    list.setSelected(2, true);
    EXPECT_EQ(SelectedListText::plainText(SelectedListText::groupsToCopy(state)),
              QStringLiteral("Veg\nLeeks\n\nFruit & <Nuts>\nÄpfel\n"));
    // Export writes the whole list, whatever is selected.
    EXPECT_EQ(SelectedListText::allGroups(state).size(), 3u);
}

TEST_F(SelectedListOutTest, ExportWritesEachFormatThatReadsBack)
{
    // The extension of the chosen name decides the format; the upper-case CSV further down shows
    // that its case does not matter.
    EXPECT_EQ(exportTo(pathOf(QStringLiteral("list.txt"))),
              SelectedListText::plainText(SelectedListText::allGroups(state)));
    // Characters that Markdown or HTML inside it would interpret get a backslash, and each entry
    // becomes an open task box.
    EXPECT_EQ(exportTo(pathOf(QStringLiteral("list.md"))),
              QStringLiteral("## Veg\n\n- [ ] Leeks\n\n## Fruit \\& \\<Nuts\\>\n\n- [ ] Äpfel\n- [ ] pears\n\n"
                             "## Misc. Items\n\n- [ ] Milk, \"fresh\" and cold\n"));

    // Python's own CSV reader gives the rows back, comma, quotes and line break included.
    exportTo(pathOf(QStringLiteral("list.CSV")));
    // newline='' hands the quoted line break to the CSV reader unchanged, and strict=True turns
    // faulty quoting into an error, which the exit code then shows.
    QProcess reader;
    reader.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))"),
                  pathOf(QStringLiteral("list.CSV"))});
    ASSERT_TRUE(reader.waitForFinished(20000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    // A heading row comes first, and the category is repeated on each of its items' rows.
    const QJsonArray expected = QJsonDocument::fromJson(QStringLiteral(R"([["Category","Item"],["Veg","Leeks"],
        ["Fruit & <Nuts>","Äpfel"],["Fruit & <Nuts>","pears"],["Misc. Items","Milk, \"fresh\"\nand cold"]])")
                                                            .toUtf8())
                                    .array();
    EXPECT_EQ(rows, expected);
    // The save dialog is the last prompt, so a successful export adds no message.
    EXPECT_EQ(desktop.prompts().back(),
              (ScriptedDesktop::Prompt{Kind::SaveFile, QStringLiteral("Sorvix:  Export Selected List"), 0, {}}));
    // Exactly the three exports: no temporary file stays behind.
    EXPECT_EQ(filesInFolder(),
              (QStringList{QStringLiteral("list.CSV"), QStringLiteral("list.md"), QStringLiteral("list.txt")}));
}

TEST_F(SelectedListOutTest, ANameWithoutAKnownExtensionGetsTheChosenFiltersOne)
{
    // The unknown ending is kept and the filter's is added to it, not put in its place.
    desktop.chooseFile(pathOf(QStringLiteral("list.notes")));
    exportSelectedList(state);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("list.notes.txt")});
}

TEST_F(SelectedListOutTest, AnExistingFileIsReplacedOnlyOnYes)
{
    const QString path = pathOf(QStringLiteral("list.txt"));
    writeBytes(path, "old");
    // Names the file without its folder.
    const ScriptedDesktop::Prompt question =
        message(QStringLiteral("The file 'list.txt' already exists.  Do you want to replace the existing file?"), 68);
    // No ends the export without showing the dialog again. The prompts are therefore dialog,
    // question, dialog, question, which puts the questions at 1 and 3.
    desktop.answerMessage(MessageAnswer::No);
    EXPECT_EQ(exportTo(path), QStringLiteral("old"));
    desktop.answerMessage(MessageAnswer::Yes);
    EXPECT_TRUE(exportTo(path).startsWith(QStringLiteral("Veg\n")));
    EXPECT_EQ(desktop.prompts()[1], question);
    EXPECT_EQ(desktop.prompts()[3], question);
}

// Root may write into any folder, so the folder that cannot be written is a file where the folder should be.
TEST_F(SelectedListOutTest, AnExportThatCannotBeWrittenSaysSoAsASaveDoesAndLeavesNothing)
{
    writeBytes(pathOf(QStringLiteral("notAFolder")), "x");
    const QString path = pathOf(QStringLiteral("notAFolder/list.txt"));
    desktop.answerMessage();
    exportTo(path);
    // The failure is reported with the full path, unlike the question about replacing a file.
    EXPECT_EQ(
        desktop.prompts().back(),
        message(QStringLiteral("Error Number:  3044 - '%1' isn't a valid path: the folder does not exist.").arg(path),
                48));
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("notAFolder")});

    // A folder of that name is no file to replace either; nothing is left beside it.
    QDir(folder.path()).mkdir(QStringLiteral("list.txt"));
    desktop.answerMessage();
    exportTo(pathOf(QStringLiteral("list.txt")));
    EXPECT_EQ(desktop.prompts().back().code, 48);
    // This listing includes folders, so it also shows that the folder list.txt was neither removed
    // nor replaced.
    EXPECT_EQ(everythingInFolder(), (QStringList{QStringLiteral("list.txt"), QStringLiteral("notAFolder")}));
}

TEST_F(SelectedListOutTest, CancelInTheDialogWritesNothingAndSaysNothing)
{
    desktop.cancelFile();
    exportSelectedList(state);
    // The one prompt is the dialog itself.
    EXPECT_EQ(desktop.prompts().size(), 1u);
    EXPECT_TRUE(everythingInFolder().isEmpty());
}

// The text follows the print's order, whatever the entries carry: a real category numbered as the typed entries'
// group, an entry whose category went, case and accents.
TEST_F(SelectedListOutTest, TextFollowsThePrintedOrder)
{
    // A new node gets the next free number, so filling the tree up to one below miscCategory makes
    // the next category land exactly on it. Grouping by number alone would then mix its entries
    // with the typed ones.
    while (tree().count() < SelectedEntry::miscCategory - 1)
        itemNode(tree().item(1), QStringLiteral("filler"));
    Node &nineThousand = categoryNode(QStringLiteral("Nine thousand"));
    // Without this the test could pass while the two numbers no longer meet.
    ASSERT_EQ(nineThousand.index(), SelectedEntry::miscCategory);
    pick(nineThousand, QStringLiteral("zebra"));
    pick(nineThousand, QStringLiteral("Zander"));
    // The flag, not the number, marks an entry whose category is gone.
    state.lstSelected.addItem(QStringLiteral("Gone"), 0, SelectedEntry::orphanFlag);
    state.lstSelected.addItem(QStringLiteral("apfel"), 9999, SelectedEntry::miscFlag);

    // Printing goes through an input box and the printer dialog, and both answers must be waiting
    // before it starts.
    desktop.answerInput({});
    desktop.answerPrint();
    printSelectedList(state);
    QStringList printed;
    for (const ScriptedDesktop::PrintedLine &line : desktop.takePrinted()) {
        // Blank lines are dropped and breaks within an entry flattened, because the order is
        // compared here and not the layout. The text side drops its blank lines in the same way.
        if (!line.text.isEmpty())
            printed << SelectedListText::oneLine(line.text);
    }
    // Without the title and the footer.
    printed = printed.mid(1, printed.size() - 2);
    // Joined into one string, so that a failure prints both orders in full.
    EXPECT_EQ(SelectedListText::plainText(SelectedListText::allGroups(state))
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                  .join(QLatin1Char('|'))
                  .toStdString(),
              printed.join(QLatin1Char('|')).toStdString());
}
