/*
 * Checks, with a model and its tester attached, that removing single rows by number keeps the
 * entries' order, data and selection, and that listIndex follows its entry.
 */
#include "platform/ListBox.h"
#include "platform/qt/ListBoxModel.h"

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

    list.removeItem(1);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.entry(1).text, QStringLiteral("c"));
    EXPECT_EQ(list.entry(1).itemData, 7);
    EXPECT_EQ(list.entry(1).flags, 1u);
    // d was current at row 3 and moves up to 2 when b goes.
    EXPECT_EQ(list.listIndex(), 2);
    EXPECT_FALSE(list.isSelected(1));

    // Row 2 is the current entry itself, so none is left current.
    list.removeItem(2);
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_EQ(model.rowCount(), 3);

    list.clear();
    EXPECT_EQ(model.rowCount(), 0);
}
