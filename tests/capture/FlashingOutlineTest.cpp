/*
 * Checks the pure geometry of FlashingOutline: painting the red-and-white dashed frame into an
 * image at a phase, stepping the phase, the frame region with open sides, which grip is under a
 * point, and the rectangle arithmetic for spanning, ordering, minimum size and dragging a grip.
 * Painted pixels are read back as strings of 'R', 'W' and '.', so each expectation is a row or
 * column of the picture written out.
 */
#include "capture/FlashingOutline.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using FlashingOutline::Grip;

// 'R' red, 'W' white, '.' untouched.
char colourAt(const QImage& image, int x, int y) {
    // Any other colour gives '?', which no expected string contains, so a stray colour fails the
    // comparison.
    switch (image.pixel(x, y)) {
    case FlashingOutline::Red:
        return 'R';
    case FlashingOutline::White:
        return 'W';
    case 0:
        return '.';
    default:
        return '?';
    }
}

std::string row(const QImage& image, int y) {
    std::string s;
    for (int x = 0; x < image.width(); ++x)
        s += colourAt(image, x, y);
    return s;
}

std::string column(const QImage& image, int x) {
    std::string s;
    for (int y = 0; y < image.height(); ++y)
        s += colourAt(image, x, y);
    return s;
}

// Filled with 0 so that every pixel paint leaves alone reads as '.'.
QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(0);
    return image;
}

// At phase 0 the top row starts with five red then five white pixels. At phase 2 the same pattern
// has moved two pixels to the right.
TEST(FlashingOutlineTest, DashesOfATwoPixelOutlineMarchRightAndDown) {
    // 23 x 17, worked out by hand: the top run turns down the right edge,
    // the left run turns along the bottom, and each pair of runs overwrites
    // the corner it reaches last.
    const struct {
        int phase;
        const char* top;
        const char* right;
        const char* left;
        const char* bottom;
    } cases[] = {
        {0, "RRRRRWWWWWRRRRRWWWWWRRR", "RRRRWWWWWRRRRRWWW", "RRRRRWWWWWRRRRRWW",
         "WWWRRRRRWWWWWRRRRRWWWWW"},
        {FlashingOutline::nextPhase(0, 2), "WWRRRRRWWWWWRRRRRWWWWWR", "RRRRRRWWWWWRRRRWW",
         "WWRRRRRWWWWWRRRWW", "WWWWWRRRRRWWWWWRRRRRWWW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        QImage image = blank(QSize(23, 17));
        FlashingOutline::paint(image, 2, c.phase);
        EXPECT_EQ(row(image, 0), c.top);
        EXPECT_EQ(column(image, 22), c.right);
        EXPECT_EQ(column(image, 0), c.left);
        EXPECT_EQ(row(image, 16), c.bottom);
        // Two pixels thick, and the inside is left to show through.
        EXPECT_EQ(row(image, 1).substr(2, 19), row(image, 0).substr(2, 19));
        EXPECT_EQ(row(image, 2).substr(2, 19), std::string(19, '.'));
        EXPECT_EQ(row(image, 14).substr(2, 19), std::string(19, '.'));
    }
}

// The phase steps by the thickness, modulo 10: 9 + 3 = 12 wraps to 2, and 5 + 12 = 17 wraps to 7.
TEST(FlashingOutlineTest, PhaseStepsByTheThicknessAndWrapsAtTheDashPeriod) {
    const struct {
        int phase, thickness, expected;
    } cases[] = {{0, 2, 2}, {6, 2, 8}, {8, 2, 0}, {9, 3, 2}, {0, 1, 1}, {5, 12, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(FlashingOutline::nextPhase(c.phase, c.thickness), c.expected)
            << c.phase << " + " << c.thickness;
}

TEST(FlashingOutlineTest, DashesCoverTheWholeFrameAndNothingElse) {
    // The outline paints without erasing first, so a frame pixel left out
    // would show garbage.
    for (const QSize size : {QSize(23, 17), QSize(4, 4), QSize(10, 10), QSize(31, 9)}) {
        // Thicknesses 1 to 3 and all ten phases. A 4x4 frame two pixels thick has no inside, so
        // every pixel must be painted.
        for (int t = 1; t <= 3; ++t) {
            for (int phase = 0; phase < 10; ++phase) {
                QImage image = blank(size);
                FlashingOutline::paint(image, t, phase);
                const QRegion frame = FlashingOutline::region(size, t);
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        ASSERT_EQ(colourAt(image, x, y) != '.', frame.contains(QPoint(x, y)))
                            << x << "," << y << " of " << size.width() << "x" << size.height()
                            << " t=" << t << " phase=" << phase;
            }
        }
    }
}

// One text line per image row, with '#' where the region contains the pixel.
std::string picture(const QRegion& region, QSize size) {
    std::string s;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            s += region.contains(QPoint(x, y)) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// On an 8x6 frame two pixels thick, the width flag opens the right side and the height flag opens
// the bottom.
TEST(FlashingOutlineTest, RegionLeavesTheDraggedSideOpen) {
    const struct {
        bool width, height;
        const char* expected;
    } cases[] = {
        {false, false, "########\n########\n##....##\n##....##\n########\n########\n"},
        {true, false, "########\n########\n##......\n##......\n########\n########\n"},
        {false, true, "########\n########\n##....##\n##....##\n##....##\n##....##\n"},
        {true, true, "########\n########\n##......\n##......\n##......\n##......\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picture(FlashingOutline::region(QSize(8, 6), 2, c.width, c.height), QSize(8, 6)),
                  c.expected);
}

// Grips reach seven pixels in: on a 40-wide outline, x 6 is Left and 7 is None, and 33 is Right
// and 32 is None. Where bands overlap the right or bottom one wins: (5, 5) of 10x10 is
// BottomRight, and (4, 10) of 10x20 is Right.
TEST(FlashingOutlineTest, GripsReachSevenPixelsInAndTheRightSideWinsOnSmallOutlines) {
    const struct {
        QSize size;
        QPoint point;
        Grip expected;
    } cases[] = {
        {{40, 30}, {0, 0}, Grip::TopLeft},     {{40, 30}, {39, 0}, Grip::TopRight},
        {{40, 30}, {0, 29}, Grip::BottomLeft}, {{40, 30}, {39, 29}, Grip::BottomRight},
        {{40, 30}, {20, 0}, Grip::Top},        {{40, 30}, {20, 29}, Grip::Bottom},
        {{40, 30}, {0, 15}, Grip::Left},       {{40, 30}, {39, 15}, Grip::Right},
        {{40, 30}, {6, 15}, Grip::Left},       {{40, 30}, {7, 15}, Grip::None},
        {{40, 30}, {33, 15}, Grip::Right},     {{40, 30}, {32, 15}, Grip::None},
        {{40, 30}, {20, 6}, Grip::Top},        {{40, 30}, {20, 7}, Grip::None},
        {{40, 30}, {20, 23}, Grip::Bottom},    {{40, 30}, {20, 22}, Grip::None},
        {{40, 30}, {6, 6}, Grip::TopLeft},     {{40, 30}, {1, 25}, Grip::BottomLeft},
        {{10, 10}, {5, 5}, Grip::BottomRight}, {{10, 10}, {2, 2}, Grip::TopLeft},
        {{10, 20}, {4, 10}, Grip::Right},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlashingOutline::gripAt(c.point, c.size), c.expected)
            << c.point.x() << "," << c.point.y() << " in " << c.size.width() << "x"
            << c.size.height();
}

// spanned accepts the two corners in any order, and ordered turns a negative size into the same
// rectangle. withMinimumSize keeps the top-left and grows only the short sides, so (-5, 10, 0, 7)
// gains width only.
TEST(FlashingOutlineTest, CornersAreOrderedAndTheMinimumGrowsRightAndDown) {
    const QRect expected(10, 10, 100, 50);
    EXPECT_EQ(FlashingOutline::spanned({10, 10}, {110, 60}), expected);
    EXPECT_EQ(FlashingOutline::spanned({110, 60}, {10, 10}), expected);
    EXPECT_EQ(FlashingOutline::spanned({110, 10}, {10, 60}), expected);
    EXPECT_EQ(FlashingOutline::ordered(QRect(110, 60, -100, -50)), expected);
    EXPECT_EQ(FlashingOutline::ordered(expected), expected);

    const QSize minimum(4, 4);
    EXPECT_EQ(FlashingOutline::withMinimumSize(QRect(10, 10, 1, 1), minimum), QRect(10, 10, 4, 4));
    EXPECT_EQ(FlashingOutline::withMinimumSize(QRect(-5, 10, 0, 7), minimum), QRect(-5, 10, 4, 7));
    EXPECT_EQ(FlashingOutline::withMinimumSize(expected, minimum), expected);
}

// The edge opposite the grip stays put. Moving Left by 200 keeps the right edge at 110 and clamps
// the width to 4, so x becomes 106. Moving Left by -500 caps the width at 200, so x becomes -90.
// The delta's x of 3 is ignored for the Top grip.
TEST(FlashingOutlineTest, DraggingAGripKeepsTheOppositeEdgesAndTheSizeLimits) {
    const QRect start(10, 10, 100, 50);
    const QSize minimum(4, 4), maximum(200, 150);
    const struct {
        const char* name;
        Grip grip;
        QPoint delta;
        QRect expected;
    } cases[] = {
        {"right out", Grip::Right, {20, 7}, {10, 10, 120, 50}},
        {"top up", Grip::Top, {3, -10}, {10, 0, 100, 60}},
        {"top-left out", Grip::TopLeft, {-5, -5}, {5, 5, 105, 55}},
        {"bottom-left in", Grip::BottomLeft, {30, -20}, {40, 10, 70, 30}},
        {"left past the right edge", Grip::Left, {200, 0}, {106, 10, 4, 50}},
        {"right past the left edge", Grip::Right, {-200, 0}, {10, 10, 4, 50}},
        {"bottom past the top edge", Grip::Bottom, {0, -80}, {10, 10, 100, 4}},
        {"corner beyond the maximum", Grip::BottomRight, {500, 500}, {10, 10, 200, 150}},
        {"left beyond the maximum", Grip::Left, {-500, 0}, {-90, 10, 200, 50}},
        {"inside the frame", Grip::None, {5, 5}, start},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlashingOutline::dragged(start, c.grip, c.delta, minimum, maximum), c.expected)
            << c.name;
}

} // namespace
