#include "capture/ScreenScaling.h"

#include <gtest/gtest.h>

namespace {

using Screen = ScreenScaling::Screen;

// Qt hands out a pointer position as the server's whole pixel divided by
// the ratio; mapping back must give that pixel at every place, or a region
// grows or shrinks by one at its edges.
TEST(ScreenScalingTest, PointerPositionsMapBackToTheirExactPixel) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
        SCOPED_TRACE(ratio);
        for (int pixel = -200; pixel <= 4000; ++pixel) {
            const QPointF local(pixel / ratio, (4000 - pixel) / ratio);
            ASSERT_EQ(ScreenScaling::toPhysical(local, ratio), QPoint(pixel, 4000 - pixel));
        }
    }
}

TEST(ScreenScalingTest, WindowsArePlacedInTheLogicalPixelsOfTheScreenTheyLandOn) {
    const QList<Screen> single2x = {{QRect(0, 0, 1920, 1080), 2}};
    const QList<Screen> single150 = {{QRect(0, 0, 1280, 720), 1.5}};
    // Qt keeps each screen's origin: a 2x monitor left of a 1x one ends
    // where the 1x one does not start yet.
    const QList<Screen> left2x = {{QRect(0, 0, 960, 540), 2}, {QRect(1920, 0, 1920, 1080), 1}};
    const QList<Screen> right2x = {{QRect(0, 0, 1920, 1080), 1}, {QRect(1920, 0, 960, 540), 2}};
    const struct {
        const char* name;
        QList<Screen> screens;
        QRect physical;
        QRect logical;
        qreal ratio;
    } cases[] = {
        {"unscaled", {{QRect(0, 0, 1920, 1080), 1}}, {10, 20, 300, 200}, {10, 20, 300, 200}, 1},
        {"2x desktop", single2x, {0, 0, 3840, 2160}, {0, 0, 1920, 1080}, 2},
        {"2x window", single2x, {100, 50, 400, 300}, {50, 25, 200, 150}, 2},
        {"1.5x desktop", single150, {0, 0, 1920, 1080}, {0, 0, 1280, 720}, 1.5},
        {"1.5x window", single150, {300, 150, 600, 450}, {200, 100, 400, 300}, 1.5},
        // QRect's centre of an even width lies left of the middle.
        {"both monitors, 2x on the left", left2x, {0, 0, 3840, 1080}, {0, 0, 1920, 540}, 2},
        {"window on the 2x monitor", left2x, {100, 100, 400, 300}, {50, 50, 200, 150}, 2},
        {"window on the 1x monitor", left2x, {2000, 100, 400, 300}, {2000, 100, 400, 300}, 1},
        {"both monitors, 2x on the right", right2x, {0, 0, 3840, 1080}, {0, 0, 3840, 1080}, 1},
        {"window on the right 2x monitor", right2x, {2000, 100, 400, 300}, {1960, 50, 200, 150}, 2},
        {"off every screen", single2x, {5000, 5000, 10, 10}, {5000, 5000, 10, 10}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenScaling scaling(c.screens);
        EXPECT_EQ(scaling.toLogical(c.physical), c.logical);
        EXPECT_EQ(scaling.ratioFor(c.physical), c.ratio);
    }
}

TEST(ScreenScalingTest, CoveringRectangleHoldsEveryPhysicalPixel) {
    EXPECT_EQ(ScreenScaling::coveringLogical(QRect(3, 3, 4, 4), 2), QRect(1, 1, 3, 3));
    EXPECT_EQ(ScreenScaling::coveringLogical(QRect(4, 4, 4, 4), 2), QRect(2, 2, 2, 2));
    EXPECT_EQ(ScreenScaling::coveringLogical(QRect(1, 1, 3, 3), 1.5), QRect(0, 0, 3, 3));
    EXPECT_EQ(ScreenScaling::coveringLogical(QRect(7, 9, 5, 6), 1), QRect(7, 9, 5, 6));
}

} // namespace
