/*
 * Exercises StripMatcher on synthetic grabs. view() paints a page with a fixed header and footer
 * and a moving thumb, and window() wraps that page in a border and a scroll bar. rowHashes turns
 * each grab into one hash per row, movingBand finds the rows between the fixed bands that changed,
 * and upwardShift reports how many rows the page moved up inside that band, or -1. pageColumns is
 * checked on window() grabs to find where the page's columns end and the bar and border begin.
 * locate finds a run of row hashes inside a longer list.
 */
#include "capture/StripMatcher.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A view of 200 x 300: a fixed header and footer around a page of
// numbered rows scrolled to `scroll`, and a scroll bar whose thumb follows.
QImage view(int scroll, int header = 30, int footer = 20) {
    QImage v(200, 300, QImage::Format_RGB32);
    for (int y = 0; y < v.height(); ++y) {
        // pageY is the page row shown at view row y. With scroll 100 and header 30, view row 30
        // shows page row 100, so moving from scroll a to scroll b moves every page row up by b - a
        // view rows.
        const int pageY = y - header + scroll;
        // The header and footer keep one colour whatever the scroll. Page rows take their red from
        // pageY mod 251 and their green from (pageY / 7) mod 251, so neighbouring rows differ and
        // a shifted page can be told apart from an unshifted one.
        const QRgb colour = y < header                 ? qRgb(200, 0, 0)
                            : y >= v.height() - footer ? qRgb(0, 0, 200)
                                                       : qRgb(pageY % 251, (pageY / 7) % 251, 90);
        for (int x = 0; x < v.width(); ++x)
            v.setPixel(x, y, colour);
    }
    // The thumb in the last 10 columns starts at a quarter of the scroll, so it moves more slowly
    // than the page. It may also lie over the header rows, yet the tests still expect the band to
    // stay inside rows 30 to 280.
    QPainter(&v).fillRect(190, scroll / 4, 10, 40, Qt::gray);
    return v;
}

struct ShiftCase {
    const char* name;
    int from, to; // scroll positions of the two grabs
    // expected is the shift in rows that upwardShift should return.
    int expected; // -1: no match
};

class UpwardShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(UpwardShift, FindsHowFarThePageMovedPastTheFixedBands) {
    const ShiftCase& c = GetParam();
    // Both grabs are hashed with the same second argument so that their rows can be compared one
    // to one.
    const auto before = StripMatcher::rowHashes(view(c.from), 24);
    const auto after = StripMatcher::rowHashes(view(c.to), 24);
    const StripMatcher::Band band = StripMatcher::movingBand(before, after);
    ASSERT_FALSE(band.isEmpty());
    EXPECT_GE(band.top, 30);
    EXPECT_LE(band.bottom, 280);
    // Each case expects to - from, or -1: AWheelStep gives 207 - 100 = 107. Moving 400 rows
    // exceeds the 250 rows between the bands, so nothing overlaps. A page moved down (200 to 150)
    // has no upward shift.
    EXPECT_EQ(StripMatcher::upwardShift(before, after, band), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, UpwardShift,
                         ::testing::Values(ShiftCase{"OneRow", 0, 1, 1},
                                           ShiftCase{"AWheelStep", 100, 207, 107},
                                           ShiftCase{"AlmostAView", 0, 240, 240},
                                           ShiftCase{"MoreThanTheBand", 0, 400, -1},
                                           ShiftCase{"Upwards", 200, 150, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Identical hash lists have no rows that changed, so the band is empty.
TEST(StripMatcherTest, AViewThatDidNotMoveHasNoMovingBand) {
    const auto hashes = StripMatcher::rowHashes(view(50), 24);
    EXPECT_TRUE(StripMatcher::movingBand(hashes, hashes).isEmpty());
}

} // namespace

namespace {

// A browser window of 200 x 300 around the page of view(): a border of 3
// columns on either side, and a scroll bar of 15 beside the page whose
// thumb has 3 columns of bare track on either side.
QImage window(int scroll, bool bar = true) {
    // The grey fill that remains at columns 0 to 2 and 197 to 199 is the border.
    QImage w(200, 300, QImage::Format_RGB32);
    w.fill(qRgb(120, 120, 120));
    QPainter p(&w);
    // Only view columns 0 to 178 are copied, which leaves out view's own thumb at column 190. The
    // page therefore spans window columns 3 to 181.
    p.drawImage(QPoint(3, 0), view(scroll), QRect(0, 0, 179, 300));
    if (bar) {
        // The track covers columns 182 to 196, and the thumb covers 185 to 193. This leaves three
        // bare track columns on either side, and the thumb moves with scroll / 4 below row 30.
        p.fillRect(182, 0, 15, 300, QColor(240, 240, 240));
        p.fillRect(185, 30 + scroll / 4, 9, 40, QColor(100, 100, 100));
    }
    return w;
}

struct ColumnsCase {
    const char* name;
    QImage before, after;
    int shift;
    int left, right, barRight, track;
};

class PageColumns : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(PageColumns, LeaveOutTheScrollBarWithItsTrackAndTheBorder) {
    const ColumnsCase& c = GetParam();
    const StripMatcher::Band band{30, 280};
    const StripMatcher::Columns columns =
        StripMatcher::pageColumns(c.before, c.after, band, c.shift);
    EXPECT_EQ(columns.left, c.left);
    EXPECT_EQ(columns.right, c.right);
    EXPECT_EQ(columns.barRight, c.barRight);
    EXPECT_EQ(columns.track, c.track);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PageColumns,
    ::testing::Values(ColumnsCase{"BarTrackAndBorder", window(0), window(53), 53, 3, 182, 197, 182},
                      ColumnsCase{"ThumbAtTheEdge", view(0), view(53), 53, 0, 190, 200, -1},
                      ColumnsCase{"NoBar", window(0, false), window(53, false), 53, 0, 200, 200,
                                  -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripMatcherTest, AnExpectedShiftWinsOverASmallerOneOnAPlainPage) {
    const QList<quint64> plain(100, 7);
    // Every row hashes to 7, so every shift matches. The expected shift of 40 is taken over the
    // smallest match, and without it the smallest shift, 1, is returned.
    EXPECT_EQ(StripMatcher::upwardShift(plain, plain, {0, 100}, 8, 40), 40);
    EXPECT_EQ(StripMatcher::upwardShift(plain, plain, {0, 100}), 1);
    // One that does not fit falls back to the search.
    const auto before = StripMatcher::rowHashes(view(100), 24);
    const auto after = StripMatcher::rowHashes(view(207), 24);
    // The real move is 107, so the expected 106 does not fit, and the search still finds 107.
    EXPECT_EQ(StripMatcher::upwardShift(before, after, {30, 280}, 8, 106), 107);
}

TEST(StripMatcherTest, LocatesAViewInThePage) {
    const QList<quint64> page{1, 2, 3, 4, 5, 3, 4, 6};
    // locate returns the first index where the whole run matches in order. {3, 4, 6} fails at
    // index 2 because page[4] is 5, and it matches at 5. A run that never occurs, or an empty run,
    // gives -1.
    EXPECT_EQ(StripMatcher::locate({3, 4, 6}, page), 5);
    EXPECT_EQ(StripMatcher::locate({1, 2}, page), 0);
    EXPECT_EQ(StripMatcher::locate({4, 7}, page), -1);
    EXPECT_EQ(StripMatcher::locate({}, page), -1);
}

} // namespace
