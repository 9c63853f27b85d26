/*
 * Runs a ListBox with a ListBoxModel attached and Qt's model tester watching, so a row change
 * announced wrongly aborts at the change itself. Each test fills the list, selects rows, sets the
 * current entry, then passes selectedRows() to takeRows() and compares what is left.
 */
#include "model/ListBox.h"
#include "ui/ListBoxModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

TEST(ListBoxTest, KeepsOrderSelectionAndCurrentEntryThroughRemovals)
{
    ListBox list;
    ListBoxModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    for (const char *text : {"a", "b", "c", "d"})
        list.addItem(QString::fromLatin1(text), 7, 1);
    EXPECT_EQ(list.addItem(QStringLiteral("e")), 4);
    list.setSelected(1, true);
    list.setListIndex(3);

    // Row 1 ("b") goes: "c" moves up into row 1 without inheriting its selection, and the current
    // entry "d" moves from 3 to 2.
    list.takeRows(list.selectedRows());
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.entry(1).text, QStringLiteral("c"));
    EXPECT_EQ(list.entry(1).itemData, 7);
    EXPECT_EQ(list.entry(1).flags, 1u);
    EXPECT_EQ(list.listIndex(), 2);
    EXPECT_FALSE(list.isSelected(1));

    list.setSelected(2, true);
    // This time the current entry itself goes, and no neighbour takes its place.
    list.takeRows(list.selectedRows());
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_EQ(model.rowCount(), 3);

    list.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ListBoxTest, RemoveSelectedKeepsTheRestInOrderAndTheCurrentEntryWhereItIs)
{
    struct Case
    {
        std::vector<int> selected;
        int current;
        QStringList left;
        int currentAfter;
    };
    // First case: rows 0, 2 and 3 lie before the current row 4, so "e" stays current at 4 - 3 = 1.
    const Case cases[] = {
        {{0, 2, 3}, 4, {"b", "e"}, 1},
        {{1, 2}, 2, {"a", "d", "e"}, -1},
        {{}, 3, {"a", "b", "c", "d", "e"}, 3},
        {{0, 1, 2, 3, 4}, -1, {}, -1},
    };
    for (const Case &c : cases) {
        ListBox list;
        ListBoxModel model(list);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (const char *text : {"a", "b", "c", "d", "e"})
            list.addItem(QString::fromLatin1(text));
        for (int row : c.selected)
            list.setSelected(row, true);
        list.setListIndex(c.current);
        EXPECT_EQ(list.hasSelection(), !c.selected.empty());

        list.takeRows(list.selectedRows());
        QStringList left;
        for (int row = 0; row < list.count(); ++row) {
            left << list.entry(row).text;
            EXPECT_FALSE(list.isSelected(row));
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(list.listIndex(), c.currentAfter);
        EXPECT_EQ(model.rowCount(), list.count());
    }
}
