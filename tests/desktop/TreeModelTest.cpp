/*
 * Checks that the Qt item model over a NodeCollection mirrors it: the tests change the tree, or
 * edit through the model, and compare signals, indexes, texts and pictures with the nodes. Tree
 * changes reach the model without a call from the test, and signal spies count how they were
 * announced. Nodes are named by their number in the tree, counted from 1, while the model
 * addresses them by row under a parent, counted from 0.
 */
#include "desktop/qt/TreeModel.h"
#include "listing/ListingTree.h"
#include "model/NumberedError.h"
#include "model/TextLimit.h"
#include "desktop/qt/NodeImages.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
class TreeModelTest : public testing::Test
{
protected:
    // Declared before the model that is built on them, so that they are constructed first and
    // destroyed last.
    NodeCollection tree;
    NodeImages images;
    TreeModel model{tree, images};
    // Checks the model's consistency as it signals changes; Fatal aborts at the first
    // contradiction, so a test also fails on errors it has no expectation for.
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
    // One signal for each node: 1 top-level node, 3 categories and 3 * 3 items.
    EXPECT_EQ(inserted.count(), 13);

    const QModelIndex top = model.index(0, 0);
    ASSERT_EQ(model.rowCount(top), 3);
    const QModelIndex second = model.index(1, 0, top);
    EXPECT_EQ(model.data(second).toString(), QStringLiteral("c1"));
    // Numbers follow adding order: c0 is 2 with items 3 to 5, c1 is 6 with items 7 to 9, so c1's
    // third item is node 9.
    EXPECT_EQ(model.nodeAt(model.index(2, 0, second)), &tree.item(9));
    EXPECT_EQ(model.parent(model.index(2, 0, second)), second);

    // Node 2 is c0; its three items go with it, yet only the row of c0 is announced.
    tree.remove(2);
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
    // Writes each node as one line, such as "3 middle under 1 row 1 key UK3 expanded", so that
    // comparing two lists covers numbers, links, keys and state at once.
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

    // The items of middle were added around f1, so the subtree is nodes 3, 5 and 7: restoring must
    // fit them in between the others, not append them.
    const NodeCollection::Subtree taken = tree.subtree(3);
    tree.remove(3);
    ASSERT_EQ(tree.count(), 4);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy expanded(&model, &TreeModel::expandedChangeRequested);
    tree.restore(taken);

    EXPECT_EQ(describe(), before);
    EXPECT_EQ(tree.findByKey(QStringLiteral("UK3")), &tree.item(3));
    // Three nodes return, but only their root's row is announced, at row 1 between first and last.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(0).value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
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
    // QIcon has no equality operator, so pictures are compared as rendered pixels.
    auto picture = [&](const QModelIndex &index) {
        return model.data(index, Qt::DecorationRole).value<QIcon>().pixmap(13, 13).toImage();
    };
    const QImage closed = images.icon(Listing::imageClosed).pixmap(13, 13).toImage();
    const QImage open = images.icon(Listing::imageOpen).pixmap(13, 13).toImage();
    // Null images compare equal, so without these two checks the comparisons below could pass with
    // no picture loaded.
    ASSERT_FALSE(closed.isNull());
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

    // Setting the text a node already has counts as accepted, but there is no edit to report.
    EXPECT_TRUE(model.setData(top, QStringLiteral("My List")));
    EXPECT_EQ(edited.count(), 0);
    EXPECT_TRUE(model.setData(top, QStringLiteral("<b>Groceries</b>")));
    ASSERT_EQ(edited.count(), 1);
    // The signal carries the node's number and the text it had before; the new text is read from
    // the tree.
    EXPECT_EQ(edited.first().at(0).toInt(), 1);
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
    // One character over the limit is refused whole, not cut: the old text stays and nothing is
    // signalled.
    EXPECT_FALSE(model.setData(top, longest + QLatin1Char('y')));
    EXPECT_EQ(tree.item(1).text(), longest);
    EXPECT_EQ(edited.count(), 1);

    EXPECT_EQ(model.data(top, Qt::EditRole).toString(), longest);
    EXPECT_EQ(model.data(top, Qt::AccessibleTextRole).toString(), longest);
    const QString shown = model.data(top).toString();
    // Only the display text is shortened; the ellipsis takes the last place, so the result is
    // exactly DisplayLength characters.
    EXPECT_EQ(shown, longest.left(TreeModel::DisplayLength - 1) + QChar(0x2026));

    const QString fits(TreeModel::DisplayLength, QLatin1Char('z'));
    model.setData(top, fits);
    EXPECT_EQ(model.data(top).toString(), fits);
}
