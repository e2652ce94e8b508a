#include "capture/StripMatcher.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A view of 200 x 300: a fixed header and footer around a page of
// numbered rows scrolled to `scroll`, and a scroll bar whose thumb follows.
QImage view(int scroll, int header = 30, int footer = 20) {
    QImage v(200, 300, QImage::Format_RGB32);
    for (int y = 0; y < v.height(); ++y) {
        const int pageY = y - header + scroll;
        const QRgb colour = y < header                 ? qRgb(200, 0, 0)
                            : y >= v.height() - footer ? qRgb(0, 0, 200)
                                                       : qRgb(pageY % 251, (pageY / 7) % 251, 90);
        for (int x = 0; x < v.width(); ++x)
            v.setPixel(x, y, colour);
    }
    QPainter(&v).fillRect(190, scroll / 4, 10, 40, Qt::gray);
    return v;
}

struct ShiftCase {
    const char* name;
    int from, to; // scroll positions of the two grabs
    int expected; // -1: no match
};

class UpwardShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(UpwardShift, FindsHowFarThePageMovedPastTheFixedBands) {
    const ShiftCase& c = GetParam();
    const auto before = StripMatcher::rowHashes(view(c.from), 24);
    const auto after = StripMatcher::rowHashes(view(c.to), 24);
    const StripMatcher::Band band = StripMatcher::movingBand(before, after);
    ASSERT_FALSE(band.isEmpty());
    EXPECT_GE(band.top, 30);
    EXPECT_LE(band.bottom, 280);
    EXPECT_EQ(StripMatcher::upwardShift(before, after, band), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, UpwardShift,
                         ::testing::Values(ShiftCase{"OneRow", 0, 1, 1},
                                           ShiftCase{"AWheelStep", 100, 207, 107},
                                           ShiftCase{"AlmostAView", 0, 240, 240},
                                           ShiftCase{"MoreThanTheBand", 0, 400, -1},
                                           ShiftCase{"Upwards", 200, 150, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StripMatcherTest, AViewThatDidNotMoveHasNoMovingBand) {
    const auto hashes = StripMatcher::rowHashes(view(50), 24);
    EXPECT_TRUE(StripMatcher::movingBand(hashes, hashes).isEmpty());
}

} // namespace
