/*
 * Checks twip and pixel conversion at several resolutions, and the centring of windows in twips.
 */
#include "ui/Twips.h"

#include <gtest/gtest.h>

TEST(TwipsTest, ConvertsAtTheScreensLogicalResolution)
{
    EXPECT_EQ(Twips::toPixels(1440, 96), 96);
    EXPECT_EQ(Twips::toPixels(6975, 96), 465);
    EXPECT_EQ(Twips::toPixels(6975, 192), 930);
    EXPECT_EQ(Twips::toPixels(22, 96), 1);
    // 855 * 120 / 1440 is 71.25, giving 71.
    EXPECT_EQ(Twips::toPixels(855, 120), 71);
    EXPECT_DOUBLE_EQ(Twips::fromPixels(96, 96), 1440.0);
}

TEST(TwipsTest, CentresByRoundingTheDifferenceThenHalvingWithoutRemainder)
{
    EXPECT_EQ(Twips::centredStart(19200, 6975), 6112);
    EXPECT_EQ(Twips::centredStart(19200.4, 6975), 6112);
    // 12225.6 rounds to 12226 before halving; halving first would give 6112.8.
    EXPECT_EQ(Twips::centredStart(19200.6, 6975), 6113);
    // A window wider than the screen starts left of it, halved towards zero.
    EXPECT_EQ(Twips::centredStart(1000, 4001), -1500);
}
