/*
 * Checks the window's geometry as plain rectangle arithmetic, without opening a window or needing
 * a real monitor.
 */
#include "window/windowplacement.h"

#include <gtest/gtest.h>

// Four fifths of each side, rounded down, centred within the available area: 994 high gives 795,
// and the 199 left over put the top at 30 + 99 = 129.
TEST(windowPlacement, FirstStartTakesMostOfTheScreenCentred)
{
    const struct {
        QRect available;
        QRect expected;
    } cases[] = {
        {{0, 0, 1920, 1200}, {192, 120, 1536, 960}},
        // A second monitor right of the first, under a 30-pixel panel.
        {{1920, 30, 1280, 994}, {2048, 129, 1024, 795}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowPlacement::firstStart(c.available), c.expected) << c.available.x();
}

// Size is limited first, then position: 2500 becomes 1920 - 800 = 1120.
TEST(windowPlacement, AFrameThatNoLongerFitsIsShrunkAndMovedOntoTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const struct {
        const char* what;
        QRect frame;
        QRect expected;
    } cases[] = {
        {"inside stays", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"off to the right", {2500, 200, 800, 600}, {1120, 200, 800, 600}},
        {"above and left", {-400, -50, 800, 600}, {0, 0, 800, 600}},
        {"from a larger monitor", {100, 100, 2560, 1440}, {0, 0, 1920, 1080}},
        {"hanging off the bottom", {300, 900, 800, 600}, {300, 480, 800, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowPlacement::onScreen(c.frame, screen), c.expected) << c.what;
}
