#include "ui/CaptionButton.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

TEST(CaptionButtonTest, WrapsAtSpacesKeepingInnerRunsAndTheAccessKey)
{
    const QFontMetrics metrics{QFont()};
    const QString caption = QStringLiteral("    Add           &Item     ");
    EXPECT_EQ(CaptionButton::wrapCaption(caption, metrics, 10000), QStringList{"Add           &Item"});
    EXPECT_EQ(CaptionButton::wrapCaption(caption, metrics, metrics.horizontalAdvance(QStringLiteral("Add"))),
              (QStringList{"Add", "&Item"}));
    // A word wider than the button stays whole on its own line.
    EXPECT_EQ(CaptionButton::wrapCaption(QStringLiteral("Remove &Selection"), metrics, 1),
              (QStringList{"Remove", "&Selection"}));
    EXPECT_EQ(CaptionButton::spokenCaption(caption), QStringLiteral("Add Item"));
}
