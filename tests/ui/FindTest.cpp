/*
 * Drives the Find bar by key clicks in a whole program window and reads the outcome from the
 * selection and the status label. The tests step through matches in the tree, search the selected
 * list when that has the focus, run a search too long for one turn of the event loop, and change
 * labels between searches. Matching passes over case and accents, so "apfel" finds both "Äpfel"
 * and "APFELKUCHEN". Events are processed after nodes are set up, before the keys that depend on
 * them are sent.
 */
#include "support/ProgramWindow.h"

#include <QClipboard>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace {
QString selectedText(const Program &p)
{
    const Node *node = p.state.tvListing.selectedItem();
    return node ? node->text() : QString();
}

QLineEdit *findField(Program &p)
{
    return p.child<QLineEdit>("findText");
}

QString status(Program &p)
{
    return p.child<QLabel>("findStatus")->text();
}
} // namespace

// Find, typed and stepped through with the window's keys: each step selects the node it names, shows it with its
// category expanded, and says in the bar when it went round or found nothing.
TEST(FindTest, TypingReturnF3AndShiftF3FindEveryMatchInTreeOrder)
{
    Program p;
    NodeCollection &tree = p.state.tvListing;
    Node &fruit = Listing::newCategoryNode(tree, QStringLiteral("Obst"));
    Listing::newItemNode(tree, fruit, QStringLiteral("Äpfel"));
    Listing::newItemNode(tree, fruit, QStringLiteral("Birnen"));
    Node &bread = Listing::newCategoryNode(tree, QStringLiteral("Brot"));
    Listing::newItemNode(tree, bread, QStringLiteral("Roggen"));
    Listing::newItemNode(tree, bread, QStringLiteral("APFELKUCHEN"));
    // Added after Brot's items but under Obst, so the order of adding and the order in the tree
    // differ.
    Listing::newItemNode(tree, fruit, QStringLiteral("Pflaumen"));
    tree.item(1).setSelected(true);
    QApplication::processEvents();

    // The size without the bar, which the window must return to once Escape has closed it.
    const QSize designed = p.window.size();
    const QRect frame = p.child<QWidget>("Frame1_0")->geometry();
    QTest::keyClick(&p.window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(findField(p)->hasFocus());
    // The bar opens below the frames, which keep their designed places: the window grows by it.
    QApplication::processEvents();
    EXPECT_GT(p.window.height(), designed.height());
    EXPECT_EQ(p.child<QWidget>("Frame1_0")->geometry(), frame);
    // The steps build on one another: each starts from the node and the search text the one before
    // left. The "x" is appended and makes "apfelx", which matches nothing, so APFELKUCHEN stays
    // selected.
    const struct
    {
        const char *step;
        std::function<void()> press;
        const char *selected;
        const char *said;
    } steps[] = {
        {"typing", [&] { QTest::keyClicks(findField(p), QStringLiteral("apfel")); }, "Äpfel", ""},
        {"Return", [&] { QTest::keyClick(findField(p), Qt::Key_Return); }, "APFELKUCHEN", ""},
        {"F3", [&] { QTest::keyClick(findField(p), Qt::Key_F3); }, "Äpfel", "Went round to the start"},
        {"Shift+F3", [&] { QTest::keyClick(findField(p), Qt::Key_F3, Qt::ShiftModifier); }, "APFELKUCHEN",
         "Went round to the end"},
        {"a word that is nowhere", [&] { QTest::keyClicks(findField(p), QStringLiteral("x")); }, "APFELKUCHEN",
         "Not found"},
        {"typing over it",
         [&] {
             // Selecting the old text first lets the typing replace it. Pflaumen stands ahead of
             // APFELKUCHEN in the tree, yet the status expected after the last letter is empty.
             findField(p)->selectAll();
             QTest::keyClicks(findField(p), QStringLiteral("PFLAU"));
         },
         "Pflaumen", ""},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.press();
        QApplication::processEvents();
        EXPECT_EQ(selectedText(p), QString::fromUtf8(step.selected));
        EXPECT_EQ(status(p), QString::fromUtf8(step.said));
        const Node *found = tree.selectedItem();
        ASSERT_NE(found, nullptr);
        const QModelIndex index = p.tree()->treeModel().indexOf(found);
        EXPECT_TRUE(p.tree()->isExpanded(index.parent()));
        EXPECT_TRUE(p.tree()->viewport()->rect().intersects(p.tree()->visualRect(index)));
        // The view's current index has to follow the selection, since the arrow keys move on from
        // there.
        EXPECT_EQ(p.tree()->currentIndex(), index);
    }

    // Escape leaves the found node selected, for the next command.
    QTest::keyClick(findField(p), Qt::Key_Escape);
    EXPECT_FALSE(findField(p)->isVisible());
    EXPECT_TRUE(p.tree()->hasFocus());
    QApplication::processEvents();
    EXPECT_EQ(p.window.size(), designed);
    p.activate();
    QTest::keyClick(p.tree(), Qt::Key_Delete);
    // One node to start with and seven added make eight; Delete takes only Pflaumen, which leaves
    // seven.
    EXPECT_EQ(tree.count(), 7);
    EXPECT_EQ(p.action("mnuUndo")->text(), QStringLiteral("&Undo Remove Selection"));
}

// The rows are Brot 0, Milch 1, Käse 2 and Milchreis 3. From row 0 "kase" goes to 2, "milch" then
// goes forward to 3 and not back to 1, and Return goes round the end to 1.
TEST(FindTest, FindSearchesTheSelectedListWhenItHasTheFocus)
{
    Program p;
    Listing::newItemNode(p.state.tvListing, p.state.tvListing.item(1), QStringLiteral("Milch"));
    ListBox &list = p.state.lstSelected;
    for (const char *text : {"Brot", "Milch", "Käse", "Milchreis"})
        list.addItem(QString::fromUtf8(text), 9999, 1);
    list.setSelected(0, true);
    list.setListIndex(0);
    QApplication::processEvents();
    // The focus at the moment of Ctrl+F decides what is searched, so the list must have it before
    // the key is sent.
    p.list()->setFocus();

    QTest::keyClick(&p.window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(findField(p), QStringLiteral("kase"));
    EXPECT_EQ(list.listIndex(), 2);
    // Row 0 was selected beforehand: the found row replaces that selection and does not join it.
    EXPECT_EQ(list.selectedRows(), std::vector<int>{2});
    findField(p)->selectAll();
    QTest::keyClicks(findField(p), QStringLiteral("milch"));
    EXPECT_EQ(list.listIndex(), 3);
    QTest::keyClick(findField(p), Qt::Key_Return);
    EXPECT_EQ(list.listIndex(), 1);
    EXPECT_EQ(status(p), QStringLiteral("Went round to the start"));
    // The tree's own Milch was never looked at.
    EXPECT_EQ(p.state.tvListing.selectedItem(), nullptr);

    QTest::keyClick(findField(p), Qt::Key_Escape);
    EXPECT_TRUE(p.list()->hasFocus());
    EXPECT_EQ(list.selectedRows(), std::vector<int>{1});
}

// Labels of thousands of accented letters and a pasted needle of two thousand: the search runs a slice at a time,
// the window handling its events between slices, and ends on the one node that holds the needle. Closing the bar
// while it runs stops it where it is.
TEST(FindTest, ALongSearchLeavesTheWindowFreeBetweenSlicesAndFindsTheOneMatch)
{
    Program p;
    NodeCollection &tree = p.state.tvListing;
    const QString accents(4096, QChar(0xE9));
    Node &category = p.category(accents);
    // With the category's own label this makes 1501 labels of 4096 characters, 6,148,096 in all,
    // to get through before the match.
    for (int i = 0; i < 1500; ++i)
        Listing::newItemNode(tree, category, accents);
    // A costly needle: in a label of 4096 é it agrees for 2047 letters and fails only at the z, at
    // each of the 2049 places where its 2048 letters could start.
    const QString needle = QString(2047, QLatin1Char('E')) + QLatin1Char('z');
    Node &match = Listing::newItemNode(tree, category, QString(2047, QChar(0xC9)) + QStringLiteral("Zebra"));
    category.setSelected(true);
    QApplication::processEvents();
    QApplication::clipboard()->setText(needle);

    QTest::keyClick(&p.window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(findField(p), Qt::Key_V, Qt::ControlModifier);
    // Escape comes before any events are processed by hand. The fifty rounds that follow give a
    // search still running its chance to go on, and the selection must not move.
    QTest::keyClick(findField(p), Qt::Key_Escape);
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    EXPECT_EQ(tree.selectedItem(), &category);

    // A timer of 0 ms fires whenever the event loop comes round, so turns counts how often the
    // window got to its events while the search ran. A search done in one go would not let it
    // climb.
    int turns = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++turns; });
    ticks.start(0);
    QTest::keyClick(&p.window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(findField(p), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(findField(p)->text(), needle);
    // The paste has returned and the old selection still stands, so the search was not finished
    // inside the key press.
    EXPECT_EQ(tree.selectedItem(), &category);
    QTRY_COMPARE_WITH_TIMEOUT(tree.selectedItem(), &match, 60000);
    EXPECT_GT(turns, 1);
    EXPECT_EQ(status(p), QString());
}

// What a search keeps of each label follows the label: renamed in place, removed and another added into its room,
// and the whole tree replaced as Open does.
TEST(FindTest, ASearchFindsLabelsAsTheyAreAfterEveryChange)
{
    Program p;
    NodeCollection &tree = p.state.tvListing;
    Node &fruit = p.category(QStringLiteral("Obst"));
    Listing::newItemNode(tree, fruit, QStringLiteral("Äpfel"));
    fruit.setSelected(true);
    QApplication::processEvents();
    QTest::keyClick(&p.window, Qt::Key_F, Qt::ControlModifier);
    // Gives the message if there is one, else the selected label. The message has to come first: a
    // failed search leaves the old node selected, and its text alone would look like a match.
    auto find = [&](const QString &text) {
        findField(p)->selectAll();
        QTest::keyClicks(findField(p), text);
        QApplication::processEvents();
        return status(p).isEmpty() ? selectedText(p) : status(p);
    };
    // After each change the label that went must not be found and the new one must. The rows form
    // a chain, each one's "gone" being the label the row before it found, so their order matters.
    const struct
    {
        const char *change;
        std::function<void()> make;
        const char *gone;
        const char *found;
    } changes[] = {
        {"renamed in place",
         [&] {
             QLineEdit *editor = p.typeInPlace(*tree.selectedItem(), QStringLiteral("Ölbaum"));
             QTest::keyClick(editor, Qt::Key_Return);
         },
         "apfel", "Ölbaum"},
        {"removed, another added",
         [&] {
             // The selected node is the Ölbaum that the row before renamed and then found.
             tree.remove(tree.selectedItem()->index());
             Listing::newItemNode(tree, fruit, QStringLiteral("Übel"));
         },
         "olbaum", "Übel"},
        {"replaced",
         [&] {
             // The row above adds under fruit, a node of the tree that is replaced here, so this
             // row has to stay last.
             tree.replaceAll([&] {
                 Listing::addTopLevelNode(tree);
                 Listing::newItemNode(tree, Listing::newCategoryNode(tree, QStringLiteral("Brot")),
                                      QStringLiteral("Café"));
             });
         },
         "ubel", "Café"},
    };
    // Searches once before the first change, so that anything kept of the labels could already be
    // out of date afterwards.
    EXPECT_EQ(find(QStringLiteral("apfel")), QStringLiteral("Äpfel"));
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        change.make();
        QApplication::processEvents();
        // The changes are made outside the field, so Ctrl+F brings the keys back to it.
        QTest::keyClick(&p.window, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(find(QString::fromUtf8(change.gone)), QStringLiteral("Not found"));
        // The label is looked up by its folded form, but the result must be the label as written,
        // accents included.
        EXPECT_EQ(find(Find::folded(QString::fromUtf8(change.found))), QString::fromUtf8(change.found));
    }
}
