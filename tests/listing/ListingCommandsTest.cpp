#include "listing/ListingCommands.h"
#include "selected/SelectedList.h"
#include "support/StateFixture.h"

using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
class ListingCommandsTest : public StateFixture
{
protected:
    void expectUnchanged(int count)
    {
        EXPECT_EQ(tree().count(), count);
        EXPECT_TRUE(state.bSaved);
        EXPECT_FALSE(enabled(Command::Save));
        EXPECT_FALSE(enabled(Command::SaveAs));
        EXPECT_FALSE(enabled(Command::Print));
    }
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
    const std::pair<int, QString> cases[] = {{0, insert}, {1, insert}, {2, remove}};
    for (const auto &[button, text] : cases) {
        desktop.answerMessage();
        listingButtonPressed(state, button);
        EXPECT_EQ(desktop.prompts().back(), message(text, 32)) << button;
    }
    expectUnchanged(1);
}

TEST_F(ListingCommandsTest, AddCategoryAlwaysGoesUnderTheTopLevelNode)
{
    Node &category = addCategory(QStringLiteral("Fruit"));
    Node &item = addItem(category, QStringLiteral("Apple"));
    for (Node *selected : {&tree().item(1), &category, &item}) {
        selected->setSelected(true);
        const int before = tree().count();
        listingButtonPressed(state, ListingButton::AddCategory);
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
    Node &category = addCategory(QStringLiteral("Fruit"));
    Node &item = addItem(category, QStringLiteral("Apple"));
    const std::pair<Node *, Node *> cases[] = {
        {&tree().item(1), &tree().item(1)}, {&category, &category}, {&item, &category}};
    for (const auto &[selected, parent] : cases) {
        selected->setSelected(true);
        listingButtonPressed(state, ListingButton::AddItem);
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
    listingButtonPressed(state, ListingButton::RemoveSelection);
    EXPECT_EQ(desktop.prompts(),
              Prompts{message(QStringLiteral("You cannot remove the top-level object from the list!"), 64)});
    expectUnchanged(1);
}

TEST_F(ListingCommandsTest, RemoveSelectionTakesTheSubtreeWhileSelectedEntriesKeepTheirNumbers)
{
    Node &fruit = addCategory(QStringLiteral("Fruit"));
    addItem(fruit, QStringLiteral("Apple"));
    Node &bread = addCategory(QStringLiteral("Bread"));
    Node &rye = addItem(bread, QStringLiteral("Rye"));
    rye.setSelected(true);
    treeDoubleClicked(state);
    ASSERT_EQ(state.lstSelected.entry(0).itemData, 4);

    fruit.setSelected(true);
    listingButtonPressed(state, ListingButton::RemoveSelection);

    ASSERT_EQ(tree().count(), 3);
    EXPECT_EQ(tree().item(2).text(), QStringLiteral("Bread"));
    EXPECT_EQ(tree().item(3).text(), QStringLiteral("Rye"));
    EXPECT_EQ(tree().selectedItem(), nullptr);
    EXPECT_EQ(state.lstSelected.entry(0).itemData, 4);
    expectChanged();
}

TEST_F(ListingCommandsTest, AFullTreeSaysSoAndChangesNothing)
{
    Node &category = addCategory(QStringLiteral("Full"));
    while (tree().count() < NodeCollection::MaxCount)
        addItem(category, {});
    category.setSelected(true);
    const QString full = QStringLiteral("The Category Listing is full: it cannot hold more than 32767 entries.");
    for (int button : {0, 1}) {
        desktop.answerMessage();
        listingButtonPressed(state, button);
        EXPECT_EQ(desktop.prompts().back(), message(full, 64));
    }
    expectUnchanged(NodeCollection::MaxCount);
}

TEST_F(ListingCommandsTest, NewListingStartsAfreshAndKeepsTheFlagAndTheFile)
{
    Node &fruit = addCategory(QStringLiteral("Fruit"));
    addItem(fruit, QStringLiteral("Apple")).setSelected(true);
    listingButtonPressed(state, ListingButton::AddItem);
    treeDoubleClicked(state);
    state.dbName = QStringLiteral("/home/me/list.MDB");

    desktop.answerMessage(MessageAnswer::No);
    newListing(state);

    EXPECT_EQ(desktop.prompts(),
              Prompts{message(QStringLiteral("The Category Listing has not been saved.\r\nDo you want to save it "
                                             "before starting a New List?"),
                              36)});
    ASSERT_EQ(tree().count(), 1);
    EXPECT_EQ(tree().item(1).text(), QStringLiteral("My List"));
    EXPECT_EQ(tree().item(1).key(), QStringLiteral("r"));
    EXPECT_EQ(state.lstSelected.count(), 0);
    EXPECT_FALSE(state.bSaved);
    EXPECT_EQ(state.dbName, QStringLiteral("/home/me/list.MDB"));
    EXPECT_FALSE(enabled(Command::Save));
    EXPECT_FALSE(enabled(Command::SaveAs));
    EXPECT_FALSE(enabled(Command::Print));
    EXPECT_TRUE(enabled(Command::RemoveListing));
}

TEST_F(ListingCommandsTest, AnEditedTextIsAnUnsavedChange)
{
    tree().item(1).setText(QStringLiteral("Groceries"));
    nodeTextEdited(state);
    EXPECT_FALSE(state.bSaved);
    EXPECT_TRUE(enabled(Command::Save));
    EXPECT_TRUE(enabled(Command::SaveAs));
    EXPECT_FALSE(enabled(Command::Print));
}
