/*
 * Checks how entries enter and leave the Selected List and how that switches the Print command.
 * Nodes are selected and picked with addPickedItem, typed texts are queued on the scripted desktop
 * and taken by addMisc, and the two remove functions take entries out again. They share the
 * fixture's one state, so results are read from its list box, its commands and the desktop's
 * recorded prompts. An answer has to be queued before the call that asks for it.
 */
#include "selected/SelectedList.h"
#include "model/TextLimit.h"
#include "support/StateFixture.h"

using Prompts = std::vector<ScriptedDesktop::Prompt>;

namespace {
class SelectedListTest : public StateFixture
{
protected:
    ListBox &list() { return state.lstSelected; }

    // Selecting comes first because addPickedItem is given only the state and has to find the node
    // through the tree's selection.
    void doubleClick(Node &node)
    {
        node.setSelected(true);
        addPickedItem(state);
    }

    // Each entry gets the number 2, so none passes for a miscellaneous entry, which carries 9999.
    void fill(std::initializer_list<const char *> texts)
    {
        for (const char *text : texts)
            list().addItem(QString::fromUtf8(text), 2);
    }

    QStringList texts()
    {
        QStringList shown;
        for (int i = 0; i < list().count(); ++i)
            shown << list().entry(i).text;
        return shown;
    }
};
} // namespace

TEST_F(SelectedListTest, OnlyEditedItemsAreTakenFromTheTree)
{
    Node &category = categoryNode(QStringLiteral("Fruit"));
    // An item still showing this text counts as not yet edited and is refused, like the top node
    // and the category.
    Node &placeholder = itemNode(category, QStringLiteral("single click TWICE to edit text"));
    addPickedItem(state);
    for (Node *node : {&tree().item(1), &category, &placeholder})
        doubleClick(*node);
    EXPECT_EQ(list().count(), 0);
    EXPECT_FALSE(enabled(Command::Print));
}

TEST_F(SelectedListTest, AnEditedItemIsAddedWithItsParentsNumberAndMadeCurrent)
{
    categoryNode(QStringLiteral("Fruit"));
    Node &bread = categoryNode(QStringLiteral("Bread"));
    Node &rye = itemNode(bread, QStringLiteral("Rye"));
    Node &loose = itemNode(tree().item(1), QStringLiteral("<b>Candles</b>"));

    doubleClick(rye);
    doubleClick(rye);
    doubleClick(loose);

    ASSERT_EQ(list().count(), 3);
    EXPECT_EQ(list().entry(0).text, QStringLiteral("Rye"));
    // The top node is 1, Fruit 2 and Bread 3, so Rye carries 3; Candles hangs from the top node
    // and carries 1.
    EXPECT_EQ(list().entry(0).itemData, 3);
    EXPECT_EQ(list().entry(1).text, QStringLiteral("Rye"));
    EXPECT_EQ(list().entry(2).text, QStringLiteral("<b>Candles</b>"));
    EXPECT_EQ(list().entry(2).itemData, 1);
    EXPECT_FALSE(SelectedEntry::isMisc(list().entry(2)));
    EXPECT_EQ(list().listIndex(), 2);
    EXPECT_TRUE(enabled(Command::Print));
    EXPECT_TRUE(state.bSaved);
}

TEST_F(SelectedListTest, RemoveAllItemsAsksOnlyWhenThereIsMoreThanOne)
{
    const QString question = QStringLiteral("Are you sure you want to remove\r\nALL the items from the Selected List?");
    removeAllItems(state);
    fill({"one"});
    removeAllItems(state);
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(desktop.prompts().empty());

    fill({"one", "two"});
    desktop.answerMessage(MessageAnswer::No);
    removeAllItems(state);
    EXPECT_EQ(list().count(), 2);
    desktop.answerMessage(MessageAnswer::Yes);
    removeAllItems(state);
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(desktop.prompts(), (Prompts{message(question, 36), message(question, 36)}));
}

TEST_F(SelectedListTest, RemoveSelectedTakesEverySelectedEntryAndKeepsTheOrder)
{
    fill({"a", "b", "c", "d", "e"});
    for (int row : {0, 2, 3})
        list().setSelected(row, true);
    // Taking out row 0 moves c from row 2 to row 1, so the removal must allow for rows that shift
    // while it works, or it would take the wrong entries.
    removeSelected(state);
    EXPECT_EQ(texts(), (QStringList{"b", "e"}));

    list().setSelected(0, true);
    list().setSelected(1, true);
    removeSelected(state);
    EXPECT_EQ(list().count(), 0);
    EXPECT_FALSE(enabled(Command::Print));
}

TEST_F(SelectedListTest, AddMiscTakesTheTrimmedTextAsAMiscEntry)
{
    // Only spaces at the ends are trimmed: the tab before tea and the spaces inside the last text
    // stay. A null in added means that the input adds no entry.
    const struct
    {
        const char *typed;
        const char *added;
    } cases[] = {
        {"  milk  ", "milk"}, {"   ", nullptr}, {"", nullptr}, {"\ttea ", "\ttea"}, {"a  b", "a  b"},
    };
    QStringList expected;
    for (const auto &c : cases) {
        desktop.answerInput(QString::fromUtf8(c.typed));
        addMisc(state);
        if (c.added)
            expected << QString::fromUtf8(c.added);
        EXPECT_EQ(desktop.prompts().back(),
                  (ScriptedDesktop::Prompt{ScriptedDesktop::PromptKind::Input,
                                           QStringLiteral("Enter a miscellaneous item to add:"), 0,
                                           QStringLiteral("Sorvix Edit...")}));
    }
    EXPECT_EQ(texts(), expected);
    for (int i = 0; i < list().count(); ++i) {
        EXPECT_EQ(list().entry(i).itemData, 9999);
        EXPECT_TRUE(SelectedEntry::isMisc(list().entry(i)));
    }
    // Unlike a picked item, a typed one does not become current.
    EXPECT_EQ(list().listIndex(), -1);
    EXPECT_TRUE(enabled(Command::Print));
}

TEST_F(SelectedListTest, AddMiscKeepsTextsUpToTheTextLimit)
{
    const QString longest(MaxTextLength, QLatin1Char('x'));
    for (const QString &typed :
         {longest, QStringLiteral("  ") + longest + QStringLiteral(" "), longest + QLatin1Char('y')}) {
        desktop.answerInput(typed);
        addMisc(state);
    }
    // Three inputs give two entries: the padded text fits once its spaces are trimmed, and the one
    // a character too long adds nothing.
    EXPECT_EQ(texts(), (QStringList{longest, longest}));
}

TEST_F(SelectedListTest, AddMiscWithNothingTypedLeavesPrintAsItWas)
{
    desktop.answerInput(QStringLiteral("  "));
    addMisc(state);
    EXPECT_FALSE(enabled(Command::Print));
}
