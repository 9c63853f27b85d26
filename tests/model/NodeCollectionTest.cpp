/*
 * Checks how NodeCollection numbers, links, finds and drops its nodes. Numbers run from 1 in the
 * order of adding, whatever the place in the tree, and removal closes the gap, so a number kept
 * across a removal may name another node. Parents can be given by number or by key, and a refused
 * call throws a NumberedError and leaves the tree as it was. The fixture puts the top-level node
 * in as node 1, so nodes added by a test start at 2.
 */
#include "model/NodeCollection.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"

#include <gtest/gtest.h>

namespace {
// Names the parent by its key and gives the new node none; addItem uses the overload that takes
// the parent's number instead.
Node &addCategory(NodeCollection &tree, const QString &text)
{
    return tree.add(Listing::topLevelKey, {}, text, Listing::imageClosed);
}

Node &addItem(NodeCollection &tree, int parent, const QString &text)
{
    return tree.add(parent, {}, text, Listing::imageLeaf);
}

// The texts in the order a tree view shows them.
QStringList shownOrder(const NodeCollection &tree)
{
    QStringList shown;
    // A stack with the first node on top: children are pushed in reverse, so a node's whole
    // subtree comes out before its next sibling.
    std::vector<const Node *> pending(tree.roots().rbegin(), tree.roots().rend());
    while (!pending.empty()) {
        const Node *node = pending.back();
        pending.pop_back();
        shown << node->text();
        pending.insert(pending.end(), node->children().rbegin(), node->children().rend());
    }
    return shown;
}

// Lists the texts by number and checks on the way that each node knows its own number.
QStringList numberOrder(const NodeCollection &tree)
{
    QStringList texts;
    for (int i = 1; i <= tree.count(); ++i) {
        EXPECT_EQ(tree.item(i).index(), i);
        texts << tree.item(i).text();
    }
    return texts;
}

// Turns a throw into a number to compare; 0 means that nothing was thrown. Other exception types
// pass through and fail the test.
int errorNumberOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const NumberedError &error) {
        return error.number();
    }
    return 0;
}

class NodeCollectionTest : public testing::Test
{
protected:
    void SetUp() override { Listing::addTopLevelNode(tree); }
    NodeCollection tree;
};
} // namespace

TEST_F(NodeCollectionTest, TopLevelNodeIsNodeOneWithItsKeyAndPictures)
{
    ASSERT_EQ(tree.count(), 1);
    const Node &top = tree.item(1);
    EXPECT_EQ(top.key(), QStringLiteral("r"));
    EXPECT_EQ(top.text(), QStringLiteral("My List"));
    EXPECT_EQ(top.image(), QStringLiteral("closed"));
    EXPECT_EQ(top.expandedImage(), QStringLiteral("open"));
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_EQ(tree.findByKey(QStringLiteral("r")), &top);
}

TEST_F(NodeCollectionTest, NumbersFollowAddingOrderNotShownOrder)
{
    addCategory(tree, QStringLiteral("first"));
    addCategory(tree, QStringLiteral("second"));
    Node &item = addItem(tree, 2, QStringLiteral("item"));

    EXPECT_EQ(tree.item(2).text(), QStringLiteral("first"));
    EXPECT_EQ(tree.item(3).text(), QStringLiteral("second"));
    EXPECT_EQ(item.index(), 4);
    EXPECT_EQ(item.parent(), &tree.item(2));
    // item has the highest number, 4, but is shown before node 3 since it belongs to node 2.
    EXPECT_EQ(shownOrder(tree), (QStringList{"My List", "first", "item", "second"}));
}

TEST_F(NodeCollectionTest, RemovingACategoryTakesItsItemsAndRenumbersTheRest)
{
    addCategory(tree, QStringLiteral("first"));
    addItem(tree, 2, QStringLiteral("a"));
    addItem(tree, 2, QStringLiteral("b"));
    addCategory(tree, QStringLiteral("second"));

    tree.remove(2);

    ASSERT_EQ(tree.count(), 2);
    // Node 2 took 3 and 4 with it, so second drops from number 5 to 2 and from row 1 to row 0.
    EXPECT_EQ(tree.item(2).text(), QStringLiteral("second"));
    EXPECT_EQ(tree.item(2).row(), 0);
    EXPECT_EQ(tree.item(1).children(), std::vector<Node *>{&tree.item(2)});
}

TEST_F(NodeCollectionTest, RemovingASubtreeInTheMiddleOfALargeTreeKeepsOrderParentsAndKeys)
{
    QStringList expected{QStringLiteral("My List")};
    for (int c = 0; c < 100; ++c) {
        const QString category = QStringLiteral("c%1").arg(c);
        // Each category is followed by its 99 items, so c50 is number 1 + 50 * 100 + 1 = 5002 and
        // its subtree ends at 5101.
        const int number =
            tree.add(Listing::topLevelKey, QStringLiteral("UK%1").arg(c), category, Listing::imageClosed).index();
        if (c != 50)
            expected << category;
        for (int i = 0; i < 99; ++i) {
            const QString item = QStringLiteral("c%1-%2").arg(c).arg(i);
            addItem(tree, number, item);
            if (c != 50)
                expected << item;
        }
    }
    ASSERT_EQ(tree.count(), 10001);

    tree.remove(tree.findByKey(QStringLiteral("UK50"))->index());

    EXPECT_EQ(tree.count(), 10001 - 100);
    EXPECT_EQ(numberOrder(tree), expected);
    EXPECT_EQ(tree.findByKey(QStringLiteral("UK50")), nullptr);
    const Node *later = tree.findByKey(QStringLiteral("UK51"));
    ASSERT_NE(later, nullptr);
    // c51 was 5102 and moves down by the 100 removed nodes to 5002; the key must lead to the node
    // under its new number.
    EXPECT_EQ(later->index(), 1 + 50 * 100 + 1);
    EXPECT_EQ(later->row(), 50);
    EXPECT_EQ(tree.item(later->index() + 1).parent(), later);
    // A node added after the removal takes the next number.
    EXPECT_EQ(addItem(tree, later->index(), QStringLiteral("new")).index(), 10001 - 100 + 1);
}

TEST_F(NodeCollectionTest, BadRelativesAndTakenKeysAreErrorsThatChangeNothing)
{
    addCategory(tree, QStringLiteral("keyed"));
    // The same text twice is allowed; only keys must be unique.
    tree.add(1, QStringLiteral("UK2"), QStringLiteral("keyed"), Listing::imageClosed);

    EXPECT_EQ(errorNumberOf([&] { tree.add(1, QStringLiteral("UK2"), {}, Listing::imageClosed); }),
              ErrorNumber::KeyNotUnique);
    EXPECT_EQ(errorNumberOf([&] { tree.add(QStringLiteral("UK9"), {}, {}, Listing::imageLeaf); }),
              ErrorNumber::ElementNotFound);
    // With three nodes the valid numbers are 1 to 3, so 4 and 0 lie just outside at either end.
    EXPECT_EQ(errorNumberOf([&] { tree.add(4, {}, {}, Listing::imageLeaf); }), ErrorNumber::IndexOutOfBounds);
    EXPECT_EQ(errorNumberOf([&] { tree.add(0, {}, {}, Listing::imageLeaf); }), ErrorNumber::IndexOutOfBounds);
    EXPECT_EQ(errorNumberOf([&] { tree.remove(4); }), ErrorNumber::IndexOutOfBounds);
    EXPECT_EQ(tree.count(), 3);

    // A key given back by removal can be used again; keys are case-sensitive.
    tree.remove(3);
    EXPECT_EQ(tree.add(QStringLiteral("r"), QStringLiteral("UK2"), {}, Listing::imageClosed).index(), 3);
    EXPECT_NO_THROW(tree.add(1, QStringLiteral("uk2"), {}, Listing::imageClosed));
}

TEST_F(NodeCollectionTest, HoldsAtMost32767Nodes)
{
    for (int i = tree.count(); i < NodeCollection::MaxCount; ++i)
        addItem(tree, 1, {});
    ASSERT_EQ(tree.count(), 32767);

    EXPECT_EQ(errorNumberOf([&] { addItem(tree, 1, {}); }), ErrorNumber::Overflow);
    EXPECT_EQ(tree.count(), 32767);
    // The failed add must not leave a child linked to its parent either: 32767 less the top-level
    // node.
    EXPECT_EQ(tree.item(1).children().size(), 32766u);

    // The limit is on nodes held, not on nodes ever added, so a removal frees a place and its
    // number.
    tree.remove(32767);
    EXPECT_EQ(addItem(tree, 1, QStringLiteral("again")).index(), 32767);
}

// A large tree gives its texts back apart from the clearing: whatever still holds a copy of one keeps it, and the
// tree filled again, and cleared again at once, is whole.
TEST_F(NodeCollectionTest, ALargeTreeClearedAndFilledAgainKeepsEveryTextStillHeld)
{
    // QString copies share their characters, so these outlive the nodes they came from only if
    // clearing gives up its own share and no more.
    std::vector<QString> held;
    for (int round = 0; round < 3; ++round) {
        tree.clear();
        Listing::addTopLevelNode(tree);
        for (int c = 0; c < 50; ++c) {
            Node &category = addCategory(tree, QStringLiteral("category %1 of round %2").arg(c).arg(round));
            for (int i = 0; i < 100; ++i)
                addItem(tree, category.index(), QStringLiteral("item %1 of %2, round %3").arg(i).arg(c).arg(round));
        }
        held.push_back(tree.item(tree.count()).text());
        // 1 top-level node and 50 categories with 100 items each: 1 + 50 * 101.
        ASSERT_EQ(tree.count(), 5051);
        EXPECT_EQ(tree.item(1).children().size(), 50u);
        EXPECT_EQ(tree.item(2).children().size(), 100u);
        EXPECT_EQ(tree.item(2).children().back()->text(), QStringLiteral("item 99 of 0, round %1").arg(round));
    }
    tree.clear();
    EXPECT_EQ(tree.count(), 0);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(held[static_cast<std::size_t>(round)], QStringLiteral("item 99 of 49, round %1").arg(round));
}

TEST_F(NodeCollectionTest, SelectionFollowsTheSelectedNodeAndDropsWithIt)
{
    Node &category = addCategory(tree, QStringLiteral("c"));
    Node &item = addItem(tree, 2, QStringLiteral("i"));
    EXPECT_EQ(tree.selectedItem(), nullptr);

    item.setSelected(true);
    EXPECT_TRUE(item.isSelected());
    category.setSelected(true);
    EXPECT_FALSE(item.isSelected());
    EXPECT_EQ(tree.selectedItem(), &category);

    tree.item(3).setSelected(true);
    // The selected node is 3, the item under 2: removing an ancestor must drop the selection too,
    // or it would point to a node that is gone.
    tree.remove(2);
    EXPECT_EQ(tree.selectedItem(), nullptr);

    tree.item(1).setSelected(true);
    tree.clear();
    EXPECT_EQ(tree.selectedItem(), nullptr);
    EXPECT_EQ(tree.count(), 0);
    EXPECT_EQ(tree.findByKey(QStringLiteral("r")), nullptr);
}

TEST_F(NodeCollectionTest, EnsureVisibleExpandsEveryAncestor)
{
    addCategory(tree, QStringLiteral("c"));
    Node &item = addItem(tree, 2, QStringLiteral("i"));
    EXPECT_FALSE(tree.item(1).isExpanded());

    item.ensureVisible();

    EXPECT_TRUE(tree.item(1).isExpanded());
    EXPECT_TRUE(tree.item(2).isExpanded());
    // The node itself stays collapsed; only what hides it is opened.
    EXPECT_FALSE(item.isExpanded());
}
