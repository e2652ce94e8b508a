/*
 * Tests how marks are painted into AnnotatedImage's display image, hit-tested, snapped and gripped
 * through MarkShape, and how they behave through edits, crops and exports. Small helpers build red
 * MarkRecords from two points, and the parameterized MarkPaint suite loads one mark onto a plain
 * white 120 x 80 picture, samples chosen pixels and then scans the whole display to check that
 * nothing outside MarkShape::bounds changed. The later tests load patterned pictures with comments
 * and marks, make changes directly or through history().record, undo and redo, and compare the
 * display with expectDisplayAsRedrawn. The work image always keeps the picture's own pixels, while
 * the display and the exported files show the painted marks.
 */
#include "TestComments.h"
#include "TestImages.h"
#include "document/AnnotatedImage.h"
#include "document/ImageFiles.h"
#include "document/JpegCodec.h"
#include "document/MarkShape.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Marks painted on the picture: each kind where it belongs and nowhere
// else, solid boxes that leave nothing of the pixels under them, and edits
// that leave the display as a full repaint would.

namespace {

const QRgb Ground = rgb(255, 255, 255);
// With the blue-green-red layout, the low byte is red, so this is full red with no green or blue,
// which is what reddish() accepts.
constexpr Colour Red = 0x0000FF; // 0x00BBGGRR

// Only the kind, the two points and the colour are set; every other field keeps its default, and
// the callers adjust width, fill, text or number afterwards.
MarkRecord make(qint32 kind, QPoint a, QPoint b) {
    MarkRecord m;
    m.Kind = kind;
    m.X1 = a.x();
    m.Y1 = a.y();
    m.X2 = b.x();
    m.Y2 = b.y();
    m.Color = Red;
    return m;
}

MarkRecord stroke(QList<QPoint> points) {
    // The stroke's two end points come from the first and last entries, so the list must not be
    // empty; the width of 10 means that points up to about 5 pixels from the path are covered.
    MarkRecord m = make(MarkRecord::Highlighter, points.first(), points.last());
    m.Points = points;
    m.Width = 10;
    return m;
}

// A label sits on a single point, and its text and fill colours mix, so the paint test only asks
// that its pixels are no longer white.
MarkRecord label(QPoint at, const QString& text) {
    MarkRecord m = make(MarkRecord::TextLabel, at, at);
    m.Text = text;
    m.Fill = 0xFFFF00; // cyan ground
    return m;
}

// The thresholds allow for blending at stroke edges: pure red (255,0,0) passes, while a
// half-blended edge pixel such as (255,128,128) fails.
bool reddish(QRgb p) {
    return qRed(p) > 150 && qGreen(p) < 120 && qBlue(p) < 120;
}

struct PaintCase {
    const char* name;
    MarkRecord mark;
    QList<QPoint> painted;   // red (or, for the label, not white)
    QList<QPoint> untouched; // white still
};

class MarkPaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(MarkPaint, PaintsWhereTheMarkIsAndNowhereElse) {
    AnnotatedImage tab;
    setPlainPicture(tab, 120, 80, Ground);
    // The mark is loaded together with the plain picture and no comments, so any change to the
    // display can only come from this one mark.
    tab.loadPicture(tab.workImage(), {}, {GetParam().mark});
    const QImage& shown = tab.displayImage();
    for (QPoint p : GetParam().painted) {
        const QRgb pixel = at(shown, p.x(), p.y());
        // A label paints cyan fill and text instead of red, so for labels the check is only that
        // the pixel is not the ground colour.
        if (GetParam().mark.Kind == MarkRecord::TextLabel)
            EXPECT_NE(pixel, Ground) << p.x() << "," << p.y();
        else
            EXPECT_TRUE(reddish(pixel)) << p.x() << "," << p.y() << " " << std::hex << pixel;
    }
    for (QPoint p : GetParam().untouched)
        EXPECT_EQ(at(shown, p.x(), p.y()), Ground) << p.x() << "," << p.y();
    // Whatever it covers lies within its bounds.
    const QRect bounds = MarkShape::bounds(GetParam().mark);
    // This scans every pixel, not just the samples. ASSERT stops at the first stray pixel, so a
    // bad bounds calculation gives one message and not thousands.
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (!bounds.contains(x, y)) {
                ASSERT_EQ(at(shown, x, y), Ground) << "outside the bounds at " << x << "," << y;
            }
        }
    }
}

MarkRecord thick(MarkRecord m, int width) {
    m.Width = width;
    return m;
}

// Each case lists pixels that must be painted and pixels that must stay white. The rectangle
// outline of width 3 paints (58,30) but leaves (61,30) and (19,30) white, so the stroke lies
// inside its box. A rectangle drawn from its bottom-right corner paints the same way. The ellipse
// leaves its box corners white. The edge cases give marks that reach past the 120 x 80 picture and
// check that the part inside is clipped and still painted.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, MarkPaint,
    ::testing::Values(PaintCase{"Line",
                                thick(make(MarkRecord::Line, {10, 40}, {100, 40}), 3),
                                {{10, 40}, {55, 40}, {99, 40}},
                                {{55, 35}, {55, 45}, {105, 40}}},
                      PaintCase{"ArrowWithItsHead",
                                thick(make(MarkRecord::Arrow, {10, 40}, {100, 40}), 3),
                                {{20, 40}, {98, 40}, {85, 45}, {85, 35}},
                                {{20, 45}, {104, 40}}},
                      PaintCase{"RectangleOutlineOnlyInside",
                                thick(make(MarkRecord::Rectangle, {20, 10}, {60, 50}), 3),
                                {{20, 10}, {60, 50}, {22, 30}, {58, 30}, {40, 12}},
                                {{40, 30}, {19, 30}, {61, 30}, {40, 9}, {40, 51}}},
                      PaintCase{"RectangleDrawnBackwards",
                                thick(make(MarkRecord::Rectangle, {60, 50}, {20, 10}), 3),
                                {{20, 10}, {60, 50}},
                                {{40, 30}}},
                      PaintCase{"Ellipse",
                                thick(make(MarkRecord::Ellipse, {20, 10}, {100, 50}), 3),
                                {{21, 30}, {99, 30}, {60, 11}, {60, 49}},
                                {{60, 30}, {21, 11}, {99, 49}}},
                      PaintCase{"HighlighterStroke",
                                stroke({{10, 20}, {50, 20}, {50, 60}}),
                                {{30, 20}, {50, 40}},
                                {{30, 40}, {80, 20}}},
                      PaintCase{"Step",
                                make(MarkRecord::Step, {40, 40}, {40, 40}),
                                {{40, 27}, {28, 40}},
                                {{10, 10}, {70, 40}}},
                      PaintCase{"TextLabel",
                                label({10, 10}, QStringLiteral("Label")),
                                {{11, 11}, {30, 18}},
                                {{100, 60}}},
                      PaintCase{"SolidBox",
                                make(MarkRecord::SolidBox, {30, 20}, {50, 30}),
                                {{30, 20}, {40, 25}, {50, 30}},
                                {{29, 25}, {51, 25}, {40, 19}, {40, 31}}},
                      // Partly beyond the picture: the part inside is painted, nothing fails.
                      PaintCase{"BoxOverTheEdges",
                                make(MarkRecord::SolidBox, {-20, -20}, {10, 200}),
                                {{0, 0}, {10, 79}},
                                {{11, 40}}},
                      PaintCase{"LineOffTheRightEdge",
                                thick(make(MarkRecord::Line, {100, 10}, {300, 10}), 3),
                                {{119, 10}},
                                {{119, 14}}},
                      PaintCase{"StepAtTheCorner",
                                make(MarkRecord::Step, {119, 79}, {119, 79}),
                                {{115, 76}},
                                {{90, 50}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkPaint, HighlighterIsTranslucentAndEvenWhereItCrossesItself) {
    AnnotatedImage tab;
    tab.setPictures(patterned(100, 100));
    // The path runs right along y=50, down 2 pixels and back along y=52, so with width 10 the two
    // passes overlap around (50,51).
    MarkRecord m = stroke({{10, 50}, {90, 50}, {90, 52}, {10, 52}});
    m.Opacity = 40;
    tab.loadPicture(tab.workImage(), {}, {m});
    const QRgb under = at(tab.workImage(), 50, 51), shown = at(tab.displayImage(), 50, 51);
    EXPECT_NE(shown, under);
    EXPECT_FALSE(reddish(shown) && qGreen(shown) == 0) << "not opaque";
    // The two passes over (50, 51) blend once, as a single pass does at (50, 46).
    const QRgb once = at(tab.displayImage(), 50, 46), onceUnder = at(tab.workImage(), 50, 46);
    // With opacity 40, shown is about 0.6 times the pixel under it plus the mark's share.
    // Subtracting 0.6 times the pixel under it leaves only the mark's share. At (50,46) only the
    // first pass covers the pixel, because it is 4 from y=50 and 6 from y=52, so the two shares
    // match within 2 only if the overlap is blended once.
    EXPECT_NEAR(qRed(shown) - qRed(under) * 0.6, qRed(once) - qRed(onceUnder) * 0.6, 2);
}

TEST(MarkPaint, StepsCountOnFromTheLastStartNumber) {
    const auto step = [](qint32 number) {
        MarkRecord m = make(MarkRecord::Step, {1, 1}, {1, 1});
        m.Number = number;
        return m;
    };
    const MarkRecord line = make(MarkRecord::Line, {0, 0}, {5, 5});
    // A step with number 0 continues the count, a nonzero number restarts it, and other marks get
    // 0: 1, then 0 for the line, 2, restart at 7, 8, 0 for the line, and restart at 2.
    EXPECT_EQ(MarkShape::stepNumbers({step(0), line, step(0), step(7), step(0), line, step(2)}),
              (QList<int>{1, 0, 2, 7, 8, 0, 2}));
}

// A comment over a solid box: the box hides the secret from the comment's
// shadow and see-through body too, which show the picture under them.
TEST(MarkPaint, SolidBoxHidesItsPixelsFromCommentShadowsAndClearBoxes) {
    AnnotatedImage tab;
    const QImage secret = patterned(300, 200);
    CommentRecord c = linkedRecord(40, 40, 250, 180, {120, 60});
    // With no background colour, the comment body is see-through and would show whatever lies
    // beneath it.
    c.FontBackgroundColor = ColourNone;
    MarkRecord box = make(MarkRecord::SolidBox, {0, 0}, {299, 199});
    box.Color = 0x000000;
    tab.loadPicture(secret, {c}, {box});
    // Everything but the comment's own lines and text is black or a shade of it.
    int revealed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const QRgb p = tab.displayImage().pixel(x, y);
            // Black pixels are left out, because the black box itself matches the picture wherever
            // the picture happens to be black.
            if (p == secret.pixel(x, y) && (p & 0xFFFFFF) != 0)
                ++revealed;
        }
    EXPECT_LT(revealed, 5);
    // These points are inside the see-through body, so they must show the box, not the picture
    // underneath.
    for (int y : {45, 70, 95}) // the body, without a background of its own
        for (int x = 50; x < 150; x += 7)
            EXPECT_NE(tab.displayImage().pixel(x, y), secret.pixel(x, y)) << x << "," << y;
}

// Marks keep their place on the picture through a crop and its undo, and
// the display after each equals a full repaint.
TEST(MarkPaint, CropAndUndoCropMoveMarksWithThePicture) {
    AnnotatedImage tab;
    tab.loadPicture(patterned(200, 150), {linkedRecord(120, 90, 20, 20, {60, 40})},
                    {make(MarkRecord::SolidBox, {50, 40}, {70, 60}),
                     thick(make(MarkRecord::Arrow, {0, 0}, {120, 100}), 4)});
    // The crop's origin is (40,30), so the box's corner moves from (50,40) to (10,10).
    ASSERT_TRUE(tab.crop(QRect(40, 30, 100, 100)));
    EXPECT_EQ(tab.mark(0).X1, 10);
    EXPECT_EQ(tab.mark(0).Y1, 10);
    EXPECT_TRUE(reddish(at(tab.displayImage(), 10, 10)));
    // (20,20) after the crop was (60,50) before it, which is still inside the box's span from 50
    // to 70 and 40 to 60.
    EXPECT_TRUE(reddish(at(tab.displayImage(), 20, 20)));
    expectDisplayAsRedrawn(tab);
    tab.undoCrop();
    EXPECT_EQ(tab.mark(0).X1, 50);
    EXPECT_TRUE(reddish(at(tab.displayImage(), 50, 40)));
    expectDisplayAsRedrawn(tab);
}

// Each edit paints only where it changed things; what it leaves must be
// what a full repaint gives, with comments above and marks below.
TEST(MarkPaint, EditsAndTheirUndoLeaveTheDisplayAsAFullRepaint) {
    AnnotatedImage tab;
    tab.loadPicture(patterned(240, 160), {linkedRecord(100, 60, 30, 30, {100, 50})},
                    {make(MarkRecord::Step, {20, 20}, {20, 20}),
                     make(MarkRecord::Step, {200, 130}, {200, 130})});
    const QImage before = tab.displayImage().copy();
    // record wraps each change so that history().undo() can reverse it as one step.
    tab.history().record(QStringLiteral("Draw"), [&] {
        tab.appendMark(thick(make(MarkRecord::Ellipse, {80, 50}, {180, 120}), 5));
    });
    expectDisplayAsRedrawn(tab);
    tab.history().record(QStringLiteral("Move"), [&] {
        // Index 2 is the ellipse just appended after the two loaded steps.
        tab.setMark(2, MarkShape::moved(tab.mark(2), {-30, 15}));
    });
    expectDisplayAsRedrawn(tab);
    MarkRecord restarted = tab.mark(0);
    restarted.Number = 5;
    tab.history().record(QStringLiteral("Number"), [&] { tab.setMark(0, restarted); });
    // The marks are step, step and ellipse: the first restarts at 5, the second continues to 6,
    // and the ellipse gets 0.
    EXPECT_EQ(tab.stepNumbers(), (QList<int>{5, 6, 0}));
    expectDisplayAsRedrawn(tab);
    tab.history().record(QStringLiteral("Delete"), [&] { tab.deleteMark(0); });
    // Once the restarted step is deleted, the remaining step counts from 1 again.
    EXPECT_EQ(tab.stepNumbers(), (QList<int>{1, 0}));
    expectDisplayAsRedrawn(tab);
    // Four undos reverse Delete, Number, Move and Draw in that order, returning the tab to its
    // state just after loading, which must be identical to the copy taken then.
    for (int i = 0; i < 4; ++i) {
        tab.history().undo();
        expectDisplayAsRedrawn(tab);
    }
    EXPECT_EQ(tab.markCount(), 2);
    EXPECT_EQ(tab.displayImage(), before);
    // Redo reapplies only Draw, so the ellipse comes back and the count is 3.
    tab.history().redo();
    EXPECT_EQ(tab.markCount(), 3);
    expectDisplayAsRedrawn(tab);
}

TEST(MarkPaint, LastMarkDeletedShowsThePictureAgain) {
    AnnotatedImage tab;
    tab.loadPicture(patterned(100, 80), {}, {make(MarkRecord::SolidBox, {10, 10}, {30, 30})});
    tab.deleteMark(0);
    // Once no marks are left, the display is the plain work image again.
    EXPECT_EQ(tab.displayImage(), tab.workImage());
    tab.appendMark(make(MarkRecord::SolidBox, {10, 10}, {30, 30}));
    EXPECT_TRUE(reddish(at(tab.displayImage(), 20, 20)));
    // The box is only painted into the display; the work image under it still holds the original
    // pixel.
    EXPECT_EQ(at(tab.workImage(), 20, 20), at(patterned(100, 80), 20, 20));
}

// What is exported or converted is the display: the box's pixels are gone
// from it, while the document keeps them under an editable box.
TEST(MarkPaint, SolidBoxPixelsAreGoneFromTheExportedJpeg) {
    QTemporaryDir folder;
    AnnotatedImage tab;
    MarkRecord box = make(MarkRecord::SolidBox, {16, 16}, {111, 79});
    box.Color = 0x000000;
    tab.loadPicture(patterned(160, 120), {}, {box});
    const QString jpeg = folder.filePath(QStringLiteral("out.jpg"));
    ASSERT_EQ(ImageFiles::saveImageFile(jpeg, tab.picture(), 90), ImageFiles::SaveResult::Ok);
    const auto loaded = ImageFiles::loadImageFile(jpeg);
    ASSERT_TRUE(loaded);
    int maxLevel = 0;
    // The scan stays 4 pixels inside the box on each side so that JPEG ringing at the edges is not
    // counted, and levels below 12 allow for compression noise around black.
    for (int y = 20; y < 76; ++y)
        for (int x = 20; x < 108; ++x) {
            const QRgb p = loaded->image.pixel(x, y);
            maxLevel = std::max({maxLevel, qRed(p), qGreen(p), qBlue(p)});
        }
    EXPECT_LT(maxLevel, 12);

    const QString document = folder.filePath(QStringLiteral("doc.pv"));
    // The document format keeps the marks themselves as editable records, not only the flattened
    // pixels.
    ASSERT_EQ(ImageFiles::saveImageFile(document, tab.picture(), 90), ImageFiles::SaveResult::Ok);
    const auto reopened = ImageFiles::loadImageFile(document);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->marks, tab.marks());
}

struct HitCase {
    const char* name;
    MarkRecord mark;
    QPoint point;
    bool hit;
};

class MarkHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(MarkHit, FindsTheMarkUnderThePoint) {
    // Each case is checked with a tolerance of 3 pixels around the mark's shape.
    EXPECT_EQ(MarkShape::hits(GetParam().mark, GetParam().point, 3), GetParam().hit);
}

MarkRecord filled(MarkRecord m) {
    // A fill makes the inside count as a hit; without one, only the outline does.
    m.Fill = 0xFFFFFF;
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MarkHit,
    ::testing::Values(
        HitCase{"NearALine", make(MarkRecord::Line, {0, 0}, {100, 0}), {50, 4}, true},
        HitCase{"BesideALine", make(MarkRecord::Line, {0, 0}, {100, 0}), {50, 9}, false},
        HitCase{"BeyondALinesEnd", make(MarkRecord::Line, {0, 0}, {100, 0}), {110, 0}, false},
        HitCase{"OnAnArrowsHead", make(MarkRecord::Arrow, {0, 0}, {100, 0}), {92, 6}, true},
        HitCase{"InsideAnEmptyRectangle",
                make(MarkRecord::Rectangle, {0, 0}, {100, 100}),
                {50, 50},
                false},
        HitCase{"InsideAFilledRectangle",
                filled(make(MarkRecord::Rectangle, {0, 0}, {100, 100})),
                {50, 50},
                true},
        HitCase{"OnAnEllipsesRim", make(MarkRecord::Ellipse, {0, 0}, {100, 50}), {1, 25}, true},
        HitCase{"InAnEllipsesCorner", make(MarkRecord::Ellipse, {0, 0}, {100, 50}), {4, 4}, false},
        HitCase{"InsideASolidBox", make(MarkRecord::SolidBox, {0, 0}, {20, 20}), {10, 10}, true},
        HitCase{"OnAStep", make(MarkRecord::Step, {50, 50}, {50, 50}), {58, 50}, true},
        HitCase{"OnAStroke", stroke({{0, 0}, {0, 100}}), {4, 50}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines and arrows snap to the nearest multiple of 45 degrees. (190,20) is 90 right and 80 up, so
// it snaps to the diagonal at their average of 85, giving (185,15). Boxes become squares on the
// longer side: 30 by 40 becomes 40 by 40, giving (140,60). Steps are not changed.
TEST(MarkShape, ShiftKeepsAnglesTo45DegreesAndBoxesSquare) {
    const QPoint o(100, 100);
    EXPECT_EQ(MarkShape::constrained(MarkRecord::Line, o, {200, 110}), QPoint(200, 100));
    EXPECT_EQ(MarkShape::constrained(MarkRecord::Arrow, o, {190, 20}), QPoint(185, 15));
    EXPECT_EQ(MarkShape::constrained(MarkRecord::Line, o, {95, 30}), QPoint(100, 30));
    EXPECT_EQ(MarkShape::constrained(MarkRecord::Rectangle, o, {130, 60}), QPoint(140, 60));
    EXPECT_EQ(MarkShape::constrained(MarkRecord::Ellipse, o, {60, 150}), QPoint(50, 150));
    EXPECT_EQ(MarkShape::constrained(MarkRecord::Step, o, {60, 150}), QPoint(60, 150));
}

TEST(MarkShape, GripsMoveTheirOwnCornerOrEnd) {
    const MarkRecord box = make(MarkRecord::Rectangle, {10, 20}, {50, 60});
    // Grip 1 of a box is its top-right corner, so moving it sets the right edge to 70 and the top
    // to 5, while the left edge and the bottom stay where they were.
    const MarkRecord moved = MarkShape::withGripAt(box, 1, {70, 5}); // top right
    EXPECT_EQ(MarkShape::box(moved), QRect(QPoint(10, 5), QPoint(70, 60)));
    const MarkRecord line = make(MarkRecord::Line, {10, 20}, {50, 60});
    // For a line, grip 1 is its second end; moving it leaves the first end in place.
    EXPECT_EQ(MarkShape::grips(MarkShape::withGripAt(line, 1, {0, 0})),
              (QList<QPoint>{{10, 20}, {0, 0}}));
    // A step has no grips, so it cannot be resized.
    EXPECT_TRUE(MarkShape::grips(make(MarkRecord::Step, {1, 1}, {1, 1})).isEmpty());
}

} // namespace
