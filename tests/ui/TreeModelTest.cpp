/*
 * Checks that TreeModel gives Qt views a true picture of a NodeCollection while the collection
 * changes beneath it. Some tests change the tree directly and compare the model's rows and signals
 * with it; the label tests write through the model and read the tree back. A
 * QAbstractItemModelTester watches the model throughout, so a wrongly announced change can fail
 * where no expectation looks for it. Nodes are numbered from 1 without gaps and a change may
 * renumber them, so the steps that take a change back use the numbers that hold just after it.
 */
#include "ui/TreeModel.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"
#include "model/TextLimit.h"
#include "ui/NodeImages.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {
class TreeModelTest : public testing::Test
{
protected:
    NodeCollection tree;
    NodeImages images;
    // Declared after the tree and the images, so it is built once they exist and destroyed before
    // them.
    TreeModel model{tree, images};
    // In Fatal mode an inconsistency ends the whole test program, not just the running test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};
} // namespace

TEST_F(TreeModelTest, FollowsAddsRemovesAndClearsRowByRow)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    Listing::addTopLevelNode(tree);
    for (int c = 0; c < 3; ++c) {
        const Node &category = Listing::newCategoryNode(tree, QStringLiteral("c%1").arg(c));
        for (int i = 0; i < 3; ++i)
            Listing::newItemNode(tree, category, QStringLiteral("i%1").arg(i));
    }
    // One top node and three categories of three items: 1 + 3 * (1 + 3) = 13, each announced by
    // its own signal.
    EXPECT_EQ(inserted.count(), 13);

    // Kept across the removal below, which works because the top node stays at row 0; a plain
    // QModelIndex is not updated when rows change.
    const QModelIndex top = model.index(0, 0);
    ASSERT_EQ(model.rowCount(top), 3);
    const QModelIndex second = model.index(1, 0, top);
    EXPECT_EQ(model.data(second).toString(), QStringLiteral("c1"));
    // Numbers follow creation here: c0 is 2 with items 3 to 5, c1 is 6 with items 7 to 9, so row 2
    // of c1 is number 9.
    EXPECT_EQ(model.nodeAt(model.index(2, 0, second)), &tree.item(9));
    EXPECT_EQ(model.parent(model.index(2, 0, second)), second);

    tree.remove(2);
    // c0 goes with its three items under a single signal that names only c0's row.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(0).value<QModelIndex>(), top);
    EXPECT_EQ(removed.first().at(1).toInt(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.data(model.index(0, 0, top)).toString(), QStringLiteral("c1"));

    tree.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(TreeModelTest, ARemovedSubtreeComesBackAtItsPlaceWithItsNumbersKeysAndExpandedState)
{
    Listing::addTopLevelNode(tree);
    Node &first = Listing::newCategoryNode(tree, QStringLiteral("first"), QStringLiteral("UK2"));
    Node &middle = Listing::newCategoryNode(tree, QStringLiteral("middle"), QStringLiteral("UK3"));
    Listing::newCategoryNode(tree, QStringLiteral("last"));
    Listing::newItemNode(tree, middle, QStringLiteral("m1"));
    Listing::newItemNode(tree, first, QStringLiteral("f1"));
    Listing::newItemNode(tree, middle, QStringLiteral("m2"));
    tree.putExpanded(middle, true);
    // Reads the nodes by number, so two descriptions match only if number, text, parent, row, key
    // and expansion all agree. It returns a value, so its check must be an EXPECT: ASSERT compiles
    // only in functions returning void.
    auto describe = [&] {
        QStringList nodes;
        for (int i = 1; i <= tree.count(); ++i) {
            const Node &node = tree.item(i);
            nodes << QStringLiteral("%1 %2 under %3 row %4 key %5%6")
                         .arg(node.index())
                         .arg(node.text())
                         .arg(node.parent() ? node.parent()->index() : 0)
                         .arg(node.row())
                         .arg(node.key(), node.isExpanded() ? QStringLiteral(" expanded") : QString());
            EXPECT_EQ(model.indexOf(&node).row(), node.row());
        }
        return nodes;
    };
    const QStringList before = describe();

    // The subtree is middle (3), m1 (5) and m2 (7), with last (4) and f1 (6) numbered in between,
    // so restoring it has to slot its numbers back among those of other nodes.
    const NodeCollection::Subtree taken = tree.subtree(3);
    tree.remove(3);
    ASSERT_EQ(tree.count(), 4);
    // Both spies start after the removal, so they count only what the restore announces.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy expanded(&model, &TreeModel::expandedChangeRequested);
    tree.restore(taken);

    EXPECT_EQ(describe(), before);
    EXPECT_EQ(tree.findByKey(QStringLiteral("UK3")), &tree.item(3));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(0).value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
    // Only middle was expanded, so the view is asked once to open a row again.
    ASSERT_EQ(expanded.count(), 1);
    EXPECT_EQ(model.nodeAt(expanded.first().at(0).value<QModelIndex>()), &tree.item(3));
    // The key is the tree's again: a second copy of the subtree cannot come back.
    EXPECT_THROW(tree.restore(taken), NumberedError);
    EXPECT_EQ(describe(), before);
}

TEST_F(TreeModelTest, PicturesFollowTheImageKeysAndTheExpandedState)
{
    Listing::addTopLevelNode(tree);
    Listing::newItemNode(tree, Listing::newCategoryNode(tree, QStringLiteral("c")), QStringLiteral("i"));
    const QModelIndex top = model.index(0, 0);
    // QIcon has no equality operator, so pictures are compared as rendered images.
    auto picture = [&](const QModelIndex &index) {
        return model.data(index, Qt::DecorationRole).value<QIcon>().pixmap(13, 13).toImage();
    };
    const QImage closed = images.icon(Listing::imageClosed).pixmap(13, 13).toImage();
    const QImage open = images.icon(Listing::imageOpen).pixmap(13, 13).toImage();
    ASSERT_FALSE(closed.isNull());
    // Without this difference the comparisons below could not tell the two states apart.
    ASSERT_NE(closed, open);

    EXPECT_EQ(picture(top), closed);
    model.setExpanded(top, true);
    EXPECT_EQ(picture(top), open);
    // A category has no expanded picture of its own.
    const QModelIndex category = model.index(0, 0, top);
    model.setExpanded(category, true);
    EXPECT_EQ(picture(category), closed);
    EXPECT_EQ(picture(model.index(0, 0, category)), images.icon(Listing::imageLeaf).pixmap(13, 13).toImage());
}

TEST_F(TreeModelTest, AnEditReportsOnlyAChangedText)
{
    Listing::addTopLevelNode(tree);
    QSignalSpy edited(&model, &TreeModel::labelEdited);
    const QModelIndex top = model.index(0, 0);

    // Setting the text a node already has succeeds without counting as an edit.
    EXPECT_TRUE(model.setData(top, QStringLiteral("My List")));
    EXPECT_EQ(edited.count(), 0);
    EXPECT_TRUE(model.setData(top, QStringLiteral("<b>Groceries</b>")));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.first().at(0).toInt(), 1);
    // The signal carries the node's number and its old text; the new text is read from the tree.
    EXPECT_EQ(edited.first().at(1).toString(), QStringLiteral("My List"));
    EXPECT_EQ(tree.item(1).text(), QStringLiteral("<b>Groceries</b>"));
}

TEST_F(TreeModelTest, LabelsAreEditedUpToTheTextLimitAndLongOnesShowTheirStart)
{
    Listing::addTopLevelNode(tree);
    const QModelIndex top = model.index(0, 0);
    QSignalSpy edited(&model, &TreeModel::labelEdited);

    const QString longest(MaxTextLength, QLatin1Char('x'));
    EXPECT_TRUE(model.setData(top, longest));
    EXPECT_EQ(tree.item(1).text(), longest);
    // One character over the limit is refused whole, not cut to fit, and the edit count below
    // stays at one.
    EXPECT_FALSE(model.setData(top, longest + QLatin1Char('y')));
    EXPECT_EQ(tree.item(1).text(), longest);
    EXPECT_EQ(edited.count(), 1);

    EXPECT_EQ(model.data(top, Qt::EditRole).toString(), longest);
    EXPECT_EQ(model.data(top, Qt::AccessibleTextRole).toString(), longest);
    const QString shown = model.data(top).toString();
    // The ellipsis takes the last place, so a shortened label is exactly DisplayLength characters
    // long.
    EXPECT_EQ(shown, longest.left(TreeModel::DisplayLength - 1) + QChar(0x2026));

    const QString fits(TreeModel::DisplayLength, QLatin1Char('z'));
    model.setData(top, fits);
    EXPECT_EQ(model.data(top).toString(), fits);
}

namespace {
// Each node's number, parent's number and text, in number order.
std::vector<std::tuple<int, int, QString>> numbering(const NodeCollection &tree)
{
    std::vector<std::tuple<int, int, QString>> nodes;
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &node = tree.item(i);
        // A parent of 0 marks the top node; no real node has that number.
        nodes.emplace_back(i, node.parent() ? node.parent()->index() : 0, node.text());
    }
    return nodes;
}

// What a listing file needs to give the tree back as it shows: parents older than their children, and siblings
// numbered in the order they show.
void expectNumbersFollowSiblings(const NodeCollection &tree)
{
    for (int i = 1; i <= tree.count(); ++i) {
        const Node &node = tree.item(i);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_EQ(node.index(), i);
        if (!node.parent())
            continue;
        ASSERT_LT(node.parent()->index(), i);
        ASSERT_EQ(node.parent()->children()[static_cast<std::size_t>(node.row())], &node);
        if (node.row() > 0) {
            ASSERT_LT(node.parent()->children()[static_cast<std::size_t>(node.row() - 1)]->index(), i);
        }
    }
}
} // namespace

// Moves, reorderings and insertions of many rows, in a mixed order, each checked by the model tester as a view
// sees it; each keeps numbers following the tree, and taking them back in turn with the numberings they gave
// restores every number.
TEST_F(TreeModelTest, MovesReorderingsAndInsertionsKeepNumbersInTreeOrderAndAreTakenBackExactly)
{
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    Listing::addTopLevelNode(tree);
    std::vector<Node *> categories;
    for (int c = 0; c < 4; ++c) {
        categories.push_back(&Listing::newCategoryNode(tree, QStringLiteral("c%1").arg(c)));
        for (int i = 0; i < 3; ++i)
            Listing::newItemNode(tree, *categories.back(), QStringLiteral("c%1i%2").arg(c).arg(i));
    }
    // Items added later to earlier categories, as a person adds them, so that no category's numbers are a block.
    Listing::newItemNode(tree, *categories[0], QStringLiteral("late"));
    Listing::newItemNode(tree, tree.item(1), QStringLiteral("loose"));

    struct Undo
    {
        std::function<void()> takeBack;
        std::vector<std::tuple<int, int, QString>> before;
    };
    std::vector<Undo> undos;
    // Makes one move, checks the numbering and records how to take it back. The node must have a
    // parent, and its old parent and row are read first because the move changes them.
    auto move = [&](const Node &node, const Node &parent, int row) {
        const Node &oldParent = *node.parent();
        const int oldRow = node.row();
        Undo undo{{}, numbering(tree)};
        const NodeCollection::Numbering back = tree.move(node.index(), parent.index(), row);
        // Taken after the move, since the step back starts from the numbering the move left.
        // Running the steps in reverse order makes these numbers valid again.
        const int now = node.index(), from = oldParent.index();
        undo.takeBack = [this, now, from, oldRow, back] { tree.move(now, from, oldRow, &back); };
        undos.push_back(std::move(undo));
        expectNumbersFollowSiblings(tree);
    };
    move(tree.item(4), *categories[0], 0);                // an item up within its category
    // The row counts with the moved node already taken out: c1, c2, c3, loose becomes c1, c2, c3,
    // c0, loose.
    move(*categories[0], tree.item(1), 3);                // the first category to the end
    // Number 2 is now c1, the top node's first child, so it goes into c3 with all its items. That
    // gives c3 the four children reordered below.
    move(tree.item(2), *categories[3], 1);                // an item to another category
    move(*categories[2], tree.item(1), 2);                // a category further down
    // The top node now holds c3, c0, c2 and loose, so row 4 is the end, and five children remain
    // for the last reordering.
    move(*categories[0]->children()[0], tree.item(1), 4); // an item beside the categories
    EXPECT_EQ(moved.count(), 5);

    const Node &reordered = *categories[3];
    const std::vector<int> order{3, 1, 0, 2};
    ASSERT_EQ(reordered.children().size(), order.size());
    {
        Undo undo{{}, numbering(tree)};
        const NodeCollection::Numbering back = tree.reorder(reordered.index(), order);
        const int parent = reordered.index();
        // The inverse of {3, 1, 0, 2}: that order has 3 at place 0, 1 at 1, 0 at 2 and 2 at 3,
        // which gives {2, 1, 3, 0}.
        undo.takeBack = [this, parent, back] { tree.reorder(parent, {2, 1, 3, 0}, &back); };
        undos.push_back(std::move(undo));
        expectNumbersFollowSiblings(tree);
    }
    {
        Undo undo{{}, numbering(tree)};
        tree.insert(categories[1]->index(), 1, {QStringLiteral("n1"), QStringLiteral("n2")}, Listing::imageLeaf);
        const int first = categories[1]->children()[1]->index();
        undo.takeBack = [this, first] {
            // The higher number goes first; removing the lower one would shift the other node
            // down.
            tree.remove(first + 1);
            tree.remove(first);
        };
        undos.push_back(std::move(undo));
        expectNumbersFollowSiblings(tree);
    }
    {
        Undo undo{{}, numbering(tree)};
        const NodeCollection::Numbering back = tree.reorder(1, {4, 3, 2, 1, 0});
        // Reversing is its own inverse, so the same order takes it back.
        undo.takeBack = [this, back] { tree.reorder(1, {4, 3, 2, 1, 0}, &back); };
        undos.push_back(std::move(undo));
        expectNumbersFollowSiblings(tree);
    }

    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) {
        undo->takeBack();
        EXPECT_EQ(numbering(tree), undo->before);
    }
}

TEST_F(TreeModelTest, MovesTheTreeCannotMakeAreErrorsThatChangeNothing)
{
    Listing::addTopLevelNode(tree);
    Node &category = Listing::newCategoryNode(tree, QStringLiteral("c"));
    Listing::newItemNode(tree, category, QStringLiteral("i"));
    const auto before = numbering(tree);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    // Fails if the change throws nothing, and compares the numbering afterwards in either case.
    auto expectError = [&](const std::function<void()> &change, int number) {
        try {
            change();
            ADD_FAILURE() << "no error";
        } catch (const NumberedError &error) {
            EXPECT_EQ(error.number(), number);
        }
        EXPECT_EQ(numbering(tree), before);
    };
    // The tree is top (1), c (2) and i (3), so this and the next move would put a node beneath its
    // own descendant.
    expectError([&] { tree.move(1, 2, 0); }, ErrorNumber::InvalidArgument);
    expectError([&] { tree.move(2, 3, 0); }, ErrorNumber::InvalidArgument);
    // With one child under the top node, only rows 0 and 1 can take another.
    expectError([&] { tree.move(3, 1, 2); }, ErrorNumber::IndexOutOfBounds);
    // An order must name each child's row exactly once: c has one child, not two, and the top
    // node's only child is row 0, not 1.
    expectError([&] { tree.reorder(2, {0, 0}); }, ErrorNumber::InvalidArgument);
    expectError([&] { tree.reorder(1, {1}); }, ErrorNumber::InvalidArgument);
    expectError([&] { tree.insert(2, 2, {QStringLiteral("x")}, Listing::imageLeaf); }, ErrorNumber::IndexOutOfBounds);
    // The item is already at row 0 of c, so nothing is renumbered or announced.
    EXPECT_TRUE(tree.move(3, 2, 0).numbers.empty());
    EXPECT_EQ(moved.count(), 0);
}
