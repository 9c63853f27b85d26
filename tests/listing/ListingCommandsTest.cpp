/*
 * Drives the listing commands (adding a category or an item, removing the selection, starting a
 * new listing, noting an edited text) directly on the fixture's state. A test builds a small tree,
 * selects a node, calls a command and then checks the tree, the prompts shown, the saved flag and
 * which commands are enabled. Node numbers start at 1, the top-level node being 1, and entries in
 * the selected list keep the number of their category, so a removal has to renumber them. Answers
 * to prompts are scripted before the command that asks.
 */
#include "listing/ListingCommands.h"
#include "selected/SelectedList.h"
#include "store/NewListing.h"
#include "support/StateFixture.h"

using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
class ListingCommandsTest : public StateFixture
{
protected:
    // The state as it is before any command has changed the listing: marked as saved, with nothing
    // to save or print. The count includes the top-level node, so an otherwise empty tree has 1.
    void expectUnchanged(int count)
    {
        EXPECT_EQ(tree().count(), count);
        EXPECT_TRUE(state.bSaved);
        EXPECT_FALSE(enabled(Command::Save));
        EXPECT_FALSE(enabled(Command::SaveAs));
        EXPECT_FALSE(enabled(Command::Print));
    }
    // Holds after a command that added or removed nodes. It is not used for a new listing or an
    // edited text, which leave Print disabled.
    void expectChanged()
    {
        EXPECT_FALSE(state.bSaved);
        EXPECT_TRUE(enabled(Command::Save));
        EXPECT_TRUE(enabled(Command::SaveAs));
        EXPECT_TRUE(enabled(Command::Print));
    }
};
} // namespace

TEST_F(ListingCommandsTest, WithNothingSelectedEachButtonAsksForASelection)
{
    const QString insert = QStringLiteral("Please select the place where you want to insert the New Category (will be "
                                          "inserted AFTER the selected item).");
    const QString remove =
        QStringLiteral("Please select the item you want to delete from the list; then press 'Delete'.");
    // The three commands share one signature, so a table of function pointers can run them; both
    // add commands must show the same text.
    const std::tuple<const char *, void (*)(MainState &), QString> cases[] = {
        {"Add Category", &addCategory, insert},
        {"Add Item", &addItem, insert},
        {"Remove Selection", &removeSelection, remove}};
    for (const auto &[name, command, text] : cases) {
        desktop.answerMessage();
        command(state);
        // Prompts pile up over the loop, so only the last one belongs to this command.
        EXPECT_EQ(desktop.prompts().back(), message(text, 32)) << name;
    }
    expectUnchanged(1);
}

TEST_F(ListingCommandsTest, AddCategoryAlwaysGoesUnderTheTopLevelNode)
{
    Node &category = categoryNode(QStringLiteral("Fruit"));
    Node &item = itemNode(category, QStringLiteral("Apple"));
    for (Node *selected : {&tree().item(1), &category, &item}) {
        selected->setSelected(true);
        // A new node is appended at the end: with the top, Fruit and Apple there are 3 nodes, so
        // the first pass finds its category at 4, the next at 5.
        const int before = tree().count();
        addCategory(state);
        ASSERT_EQ(tree().count(), before + 1);
        const Node &added = tree().item(before + 1);
        EXPECT_EQ(added.parent(), &tree().item(1));
        EXPECT_EQ(added.image(), QStringLiteral("closed"));
        EXPECT_EQ(added.text(), QStringLiteral("single click TWICE to edit text"));
        EXPECT_EQ(added.key(), QString());
        EXPECT_TRUE(tree().item(1).isExpanded());
    }
    expectChanged();
}

TEST_F(ListingCommandsTest, AddItemGoesUnderTheSelectedCategoryTheSelectedItemsParentOrTheTop)
{
    Node &category = categoryNode(QStringLiteral("Fruit"));
    Node &item = itemNode(category, QStringLiteral("Apple"));
    // Each pair is the node selected and the parent expected. With Apple selected the new item
    // becomes its sibling under Fruit, not its child.
    const std::pair<Node *, Node *> cases[] = {
        {&tree().item(1), &tree().item(1)}, {&category, &category}, {&item, &category}};
    for (const auto &[selected, parent] : cases) {
        selected->setSelected(true);
        addItem(state);
        const Node &added = tree().item(tree().count());
        EXPECT_EQ(added.parent(), parent) << selected->text().toStdString();
        EXPECT_EQ(added.image(), QStringLiteral("leaf"));
        EXPECT_EQ(added.text(), QStringLiteral("single click TWICE to edit text"));
        EXPECT_TRUE(parent->isExpanded());
    }
    expectChanged();
}

TEST_F(ListingCommandsTest, TheTopLevelNodeCannotBeRemoved)
{
    tree().item(1).setSelected(true);
    desktop.answerMessage();
    removeSelection(state);
    EXPECT_EQ(desktop.prompts(),
              Prompts{message(QStringLiteral("You cannot remove the top-level object from the list!"), 64)});
    expectUnchanged(1);
}

TEST_F(ListingCommandsTest, RemoveSelectionTakesTheSubtreeAndSelectedEntriesFollowTheirCategories)
{
    Node &fruit = categoryNode(QStringLiteral("Fruit"));
    Node &apple = itemNode(fruit, QStringLiteral("Apple"));
    Node &bread = categoryNode(QStringLiteral("Bread"));
    Node &rye = itemNode(bread, QStringLiteral("Rye"));
    Node &candles = itemNode(tree().item(1), QStringLiteral("Candles"));
    // The order of picking fixes the rows checked below: Rye is row 0, Apple 1, Candles 2, and the
    // typed entry follows as 3.
    for (Node *picked : {&rye, &apple, &candles}) {
        picked->setSelected(true);
        addPickedItem(state);
    }
    state.lstSelected.addItem(QStringLiteral("Typed"), SelectedEntry::miscCategory, SelectedEntry::miscFlag);
    // The nodes are top 1, Fruit 2, Apple 3, Bread 4, Rye 5, Candles 6. Rye's entry must hold 4
    // here, or the 2 expected later would not prove a renumbering.
    ASSERT_EQ(state.lstSelected.entry(0).itemData, 4);

    fruit.setSelected(true);
    removeSelection(state);

    // Fruit and Apple go, 6 - 2 = 4, and the nodes behind them move down by two.
    ASSERT_EQ(tree().count(), 4);
    EXPECT_EQ(tree().item(2).text(), QStringLiteral("Bread"));
    EXPECT_EQ(tree().item(3).text(), QStringLiteral("Rye"));
    EXPECT_EQ(tree().selectedItem(), nullptr);
    // Rye's category is node 2 now, Apple's is gone, the top-level node and the typed entry stay as they were.
    const std::tuple<const char *, qint32, bool> expected[] = {
        {"Rye", 2, false}, {"Apple", 0, true}, {"Candles", 1, false}, {"Typed", 9999, false}};
    ASSERT_EQ(state.lstSelected.count(), 4);
    for (int row = 0; row < 4; ++row) {
        const auto &[text, category, orphan] = expected[row];
        const ListBox::Entry &entry = state.lstSelected.entry(row);
        EXPECT_EQ(entry.text, QString::fromLatin1(text));
        EXPECT_EQ(entry.itemData, category) << text;
        EXPECT_EQ(SelectedEntry::isOrphan(entry), orphan) << text;
    }
    expectChanged();

    // Nothing is selected now: a second press asks for a selection instead of taking a neighbour.
    desktop.answerMessage();
    removeSelection(state);
    EXPECT_EQ(desktop.prompts().back().text,
              QStringLiteral("Please select the item you want to delete from the list; then press 'Delete'."));
    EXPECT_EQ(tree().count(), 4);
}

TEST_F(ListingCommandsTest, AFullTreeSaysSoAndChangesNothing)
{
    Node &category = categoryNode(QStringLiteral("Full"));
    while (tree().count() < NodeCollection::MaxCount)
        itemNode(category, {});
    // A category is a valid place for both commands, so only the full tree can be the reason for
    // refusing.
    category.setSelected(true);
    const QString full = QStringLiteral("The Category Listing is full: it cannot hold more than 32767 entries.");
    for (auto command : {&addCategory, &addItem}) {
        desktop.answerMessage();
        command(state);
        EXPECT_EQ(desktop.prompts().back(), message(full, 64));
    }
    expectUnchanged(NodeCollection::MaxCount);
}

TEST_F(ListingCommandsTest, NewListingStartsAfreshAndKeepsTheFlagAndTheFile)
{
    Node &fruit = categoryNode(QStringLiteral("Fruit"));
    itemNode(fruit, QStringLiteral("Apple")).setSelected(true);
    // Makes the listing unsaved, so that starting a new one has something to ask about.
    addItem(state);
    addPickedItem(state);
    state.dbName = QStringLiteral("/home/me/list.MDB");

    desktop.answerMessage(MessageAnswer::No);
    newListing(state);

    // Comparing the whole list also shows that adding and picking the item prompted for nothing.
    EXPECT_EQ(desktop.prompts(),
              Prompts{message(QStringLiteral("The Category Listing has not been saved.\r\nDo you want to save it "
                                             "before starting a New List?"),
                              35)});
    ASSERT_EQ(tree().count(), 1);
    EXPECT_EQ(tree().item(1).text(), QStringLiteral("My List"));
    EXPECT_EQ(tree().item(1).key(), QStringLiteral("r"));
    EXPECT_EQ(state.lstSelected.count(), 0);
    // The flag stays false from the earlier change although Save is disabled, so the two do not
    // always go together.
    EXPECT_FALSE(state.bSaved);
    EXPECT_EQ(state.dbName, QStringLiteral("/home/me/list.MDB"));
    EXPECT_FALSE(enabled(Command::Save));
    EXPECT_FALSE(enabled(Command::SaveAs));
    EXPECT_FALSE(enabled(Command::Print));
    EXPECT_TRUE(enabled(Command::RemoveListing));
}

TEST_F(ListingCommandsTest, AnEditedTextIsAnUnsavedChange)
{
    // The node already has its new text when the edit is reported; the call passes a different,
    // earlier one.
    tree().item(1).setText(QStringLiteral("Groceries"));
    nodeTextEdited(state, 1, QStringLiteral("My List"));
    EXPECT_FALSE(state.bSaved);
    EXPECT_TRUE(enabled(Command::Save));
    EXPECT_TRUE(enabled(Command::SaveAs));
    EXPECT_FALSE(enabled(Command::Print));
}
