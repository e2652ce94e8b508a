/*
 * Tests the geometry of single comments on an AnnotatedImage: the arrowhead base points for many
 * tip directions, the repaint rectangle against every pixel a master or linked comment really
 * paints, and the clamping of a master's box into the picture. It also covers how a clamped master
 * hands its box and look to the comments linked to it. The record and linkedRecord helpers build
 * CommentRecords with a 120x60 box, and changedPixels finds what redrawComments changed by
 * comparing a display with the work picture or with another display. The CommentLink suite draws
 * only the link onto a copy of the work picture through a Canvas and checks chosen pixels against
 * fixed colours.
 */
#include "document/AnnotatedImage.h"
#include "document/Canvas.h"
#include "document/Comment.h"

#include "TestComments.h"

#include <gtest/gtest.h>

#include <vector>

// Where a comment's arrowhead goes, what area it repaints, how a master's box
// is kept inside the picture and what the arrow paints.

namespace {

const QRgb Ground = qRgb(200, 100, 50);

void setPicture(AnnotatedImage& tab, int width, int height) {
    setPlainPicture(tab, width, height, Ground);
}

// A master with a 120x60 box, a two-line text and pen width pen; tip and corner are stored as
// given.
CommentRecord record(QPoint tip, QPoint corner, int pen = 1) {
    CommentRecord r;
    r.TipX = tip.x();
    r.TipY = tip.y();
    r.BoxLeft = corner.x();
    r.BoxTop = corner.y();
    r.PenWidth = pen;
    r.FontName = r.TitleFontName = TestFont;
    r.BoxWidth = 120;
    r.BoxHeight = 60;
    r.TimeStamp = QStringLiteral("12:34");
    r.Text = QStringLiteral("Some words\r\nand more words");
    return r;
}

// Starts from a copy of the master, so box, look and stamp already match; the width of 0 and the
// link text are what a linked comment carries.
CommentRecord linkedRecord(QPoint tip, const CommentRecord& master, int masterPosition) {
    CommentRecord r = master;
    r.TipX = tip.x();
    r.TipY = tip.y();
    r.LinkedTo = masterPosition;
    r.BoxWidth = 0;
    r.Text = Comment::linkText(masterPosition);
    return r;
}

// The pixels of `a` that differ from `b` (same size).
std::vector<QPoint> changedPixels(const QImage& a, const QImage& b) {
    // Loops over the size of a, so b must be at least as large.
    std::vector<QPoint> changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (at(a, x, y) != at(b, x, y))
                changed.push_back({x, y});
    return changed;
}

// corner is the box's top-left; point1 and point2 are the expected ends of the arrowhead base.
struct ArrowCase {
    const char* name;
    QPoint corner, tip, point1, point2;
};

// For 3-4-5 the direction from corner to tip is (30, 40) / 50: stepping 15 back from the tip gives
// the base centre (121, 128), and stepping 15 across, (12, -9) either way, gives (133, 119) and
// (109, 137). The cases show each step is rounded by component: 6.7 becomes 7 and 13.4 becomes 13.
TEST(CommentGeometry, ArrowheadBaseIsFifteenPixelsBackAndAcross) {
    const ArrowCase cases[] = {
        {"right", {100, 100}, {200, 100}, {185, 85}, {185, 115}},
        {"down", {100, 100}, {100, 200}, {115, 185}, {85, 185}},
        {"left", {100, 100}, {20, 100}, {35, 115}, {35, 85}},
        {"up", {100, 100}, {100, 20}, {85, 35}, {115, 35}},
        {"3-4-5", {100, 100}, {130, 140}, {133, 119}, {109, 137}},
        {"diagonal rounds 10.6 up", {100, 100}, {150, 150}, {150, 128}, {128, 150}},
        {"up and right", {100, 100}, {180, 40}, {159, 37}, {177, 61}},
        {"close: 6.7 rounds to 7, 13.4 to 13", {100, 100}, {101, 102}, {107, 82}, {81, 96}},
        {"negative tip after a crop", {40, 30}, {-40, -30}, {-37, -9}, {-19, -33}},
    };
    // One tab for all cases: each case appends another comment and checks only the one just
    // returned.
    AnnotatedImage tab;
    setPicture(tab, 400, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Comment& comment = tab.appendComment(record(c.tip, c.corner));
        EXPECT_EQ(comment.arrowPoint1(), c.point1);
        EXPECT_EQ(comment.arrowPoint2(), c.point2);
        EXPECT_EQ(QPoint(comment.TipX, comment.TipY), c.tip) << "tips are never moved";
    }
}

TEST(CommentGeometry, TipOnTheBoxCornerHasNoArrowhead) {
    AnnotatedImage tab;
    setPicture(tab, 400, 300);
    Comment& comment = tab.appendComment(record({100, 100}, {100, 100}));
    // With no direction the two base points collapse onto the tip.
    EXPECT_EQ(comment.arrowPoint1(), QPoint(100, 100));
    EXPECT_EQ(comment.arrowPoint2(), QPoint(100, 100));
    EXPECT_TRUE(comment.repaintRect().contains(QRect(100, 100, 120, 60)));

    // A copy, so the work picture stays untouched for the comparison.
    QImage picture = tab.workImage().copy();
    {
        DrawState drawState = tab.displayState();
        Canvas canvas(picture, drawState);
        comment.drawLink(canvas);
    }
    EXPECT_EQ(picture, tab.workImage()) << "no line and no arrowhead";
    tab.redrawComments(); // the box alone, no crash
    // The box is still painted even though the link is not.
    EXPECT_NE(tab.displayImage(), tab.workImage());
}

// Every pixel a comment changes lies in its repaint area: shadow, frame, text,
// line and arrowhead, whichever way the arrow points, for masters and for
// linked comments (only their arrow).
TEST(CommentGeometry, RepaintRectCoversEverythingTheCommentPaints) {
    // The tips below lie on all sides of this corner, two of them outside the picture and one on
    // it.
    const QPoint corner(150, 100);
    const struct {
        const char* name;
        QPoint tip;
    } tips[] = {
        {"far right and below", {390, 290}},
        {"close, up and right", {170, 85}},
        {"up and right, arrowhead left of the tip", {300, 10}},
        {"below and left", {145, 295}},
        {"negative, up and left", {-30, -20}},
        {"negative, left", {-50, 110}},
        {"on the corner", corner},
    };
    // Pens 1, 3 and 8 widen the frame and line, which the repaint area must grow with.
    for (const int pen : {1, 3, 8}) {
        for (const auto& t : tips) {
            SCOPED_TRACE(::testing::Message() << "pen " << pen << ", " << t.name);
            AnnotatedImage masterOnly, both;
            setPicture(masterOnly, 400, 300);
            setPicture(both, 400, 300);
            const CommentRecord master = record(t.tip, corner, pen);
            // The linked tip swaps x and y so its arrow goes elsewhere: (390, 290) becomes (290,
            // 390), below the picture.
            const CommentRecord linked = linkedRecord({t.tip.y(), t.tip.x()}, master, 0);
            masterOnly.appendComment(master);
            both.appendComment(master);
            both.appendComment(linked);
            masterOnly.redrawComments();
            both.redrawComments();

            // masterOnly holds the master alone, so every pixel its display changes is the
            // master's.
            const QRect masterArea = masterOnly.comment(0).repaintRect();
            const auto byMaster = changedPixels(masterOnly.displayImage(), masterOnly.workImage());
            // An empty list would make the loop below pass without checking anything.
            ASSERT_FALSE(byMaster.empty());
            for (const QPoint& p : byMaster)
                ASSERT_TRUE(masterArea.contains(p)) << "master paints " << p.x() << "," << p.y();

            const QRect linkedArea = both.comment(1).repaintRect();
            // Both displays have the same master, so the pixels where they differ were painted by
            // the linked comment alone.
            for (const QPoint& p : changedPixels(both.displayImage(), masterOnly.displayImage()))
                ASSERT_TRUE(linkedArea.contains(p)) << "linked paints " << p.x() << "," << p.y();
        }
    }
}

// box is the width and height set on the record; expected is the corner after clamping.
struct InsideCase {
    const char* name;
    int pen;
    QSize box;
    QPoint corner, expected;
};

// A 300x200 picture: with pen p the box ends at most at 295 - p (right) and
// 195 - p (bottom) and starts at least at p + 4; the start wins.
TEST(CommentGeometry, MasterBoxIsKeptInsideThePicture) {
    // Pen 5 with corner (0, 300): the left is raised to 5 + 4 = 9 and the top lowered to 195 - 5 -
    // 60 = 130.
    const InsideCase cases[] = {
        {"inside", 2, {100, 60}, {50, 40}, {50, 40}},
        {"on the right and bottom margins", 2, {100, 60}, {193, 133}, {193, 133}},
        {"one past them", 2, {100, 60}, {194, 134}, {193, 133}},
        {"far past them", 2, {100, 60}, {280, 190}, {193, 133}},
        {"on the left and top margins", 2, {100, 60}, {6, 6}, {6, 6}},
        {"one before them", 2, {100, 60}, {5, 5}, {6, 6}},
        {"negative", 2, {100, 60}, {-50, -20}, {6, 6}},
        {"larger than the picture sticks out right and below", 2, {400, 250}, {50, 50}, {6, 6}},
        {"pen 1", 1, {100, 60}, {299, 199}, {194, 134}},
        {"pen 5", 5, {100, 60}, {0, 300}, {9, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotatedImage tab;
        setPicture(tab, 300, 200);
        // The tip lies far outside the picture and must not move with the box.
        CommentRecord fields = record({-40, 500}, c.corner, c.pen);
        fields.BoxWidth = c.box.width();
        fields.BoxHeight = c.box.height();
        const Comment& comment = tab.appendComment(fields);
        EXPECT_EQ(QPoint(comment.BoxLeft, comment.BoxTop), c.expected);
        EXPECT_EQ(QPoint(comment.TipX, comment.TipY), QPoint(-40, 500));
    }
}

// A linked comment far outside is left where it is, and so is a master on an image with no picture
// set.
TEST(CommentGeometry, LinkedBoxesAndEmptyPicturesAreNotClamped) {
    AnnotatedImage tab;
    setPicture(tab, 300, 200);
    const CommentRecord master = record({10, 10}, {50, 50});
    tab.appendComment(master);
    CommentRecord outside = linkedRecord({20, 20}, master, 0);
    outside.BoxLeft = -50;
    outside.BoxTop = 500;
    const Comment& linked = tab.appendComment(outside);
    EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(-50, 500));

    AnnotatedImage empty;
    const Comment& noPicture = empty.appendComment(record({0, 0}, {-50, 900}));
    EXPECT_EQ(QPoint(noPicture.BoxLeft, noPicture.BoxTop), QPoint(-50, 900));
}

// A master pushed back inside passes its box and look on to the comments
// linked to it; their own text, stamp, number, tip and link stay.
TEST(CommentGeometry, MovedMasterPassesBoxAndLookToItsLinkedComments) {
    AnnotatedImage tab;
    setPicture(tab, 300, 200);
    const CommentRecord first = record({10, 10}, {50, 50});
    tab.appendComment(first);
    CommentRecord own = linkedRecord({260, 30}, first, 0);
    own.Text = QStringLiteral("own text");
    own.TimeStamp = QStringLiteral("own stamp");
    tab.appendComment(own);
    // The other master between the two linked comments must keep its record.
    tab.appendComment(record({5, 150}, {150, 40}));       // another master
    tab.appendComment(linkedRecord({30, 190}, first, 0)); // after it
    // Read back after appending, so any clamping already applied to it is part of what is
    // compared.
    const CommentRecord otherMaster = tab.comment(2).record();

    CommentRecord changed = first;
    changed.BoxLeft = 250; // past the right margin: 300 - 120 - 5 - 3 = 172
    changed.BoxTop = 30;
    changed.PenWidth = 3;
    changed.FontName = QStringLiteral("Other");
    changed.FontSize = 12;
    changed.FontColor = 0x112233;
    changed.LineColor = 0x445566;
    changed.FontBackgroundColor = 0x778899;
    changed.TitleColor = 0xAABBCC;
    changed.TitleFontName = QStringLiteral("Other title");
    changed.TitleFontSize = 7;
    changed.TitleFontColor = 0xDDEEFF;
    changed.CommentBevel = 1;
    changed.CommentShadow = 1;
    changed.BoxWidth = 120;
    changed.BoxHeight = 80;
    tab.setProperties(0, changed);
    // The clamp fixes the master at 172 before its values pass to the linked comments.
    ASSERT_EQ(tab.comment(0).BoxLeft, 172);

    for (const int i : {1, 3}) {
        SCOPED_TRACE(i);
        const Comment& linked = tab.comment(i);
        // Everything comes from the changed master, BoxWidth and BoxHeight included; only left,
        // text, stamp, tip and link are a linked comment's own.
        CommentRecord expected = changed;
        expected.BoxLeft = 172;
        expected.Text = i == 1 ? own.Text : Comment::linkText(0);
        // The second linked comment was built from first, so its stamp is first's.
        expected.TimeStamp = i == 1 ? own.TimeStamp : first.TimeStamp;
        expected.TipX = i == 1 ? 260 : 30;
        expected.TipY = i == 1 ? 30 : 190;
        expected.LinkedTo = 0;
        EXPECT_EQ(linked.record(), expected);
        EXPECT_EQ(linked.number(), i + 1);
    }
    // The tip of the first linked comment is straight right of the new corner.
    EXPECT_EQ(tab.comment(1).arrowPoint1(), QPoint(245, 15));
    EXPECT_EQ(tab.comment(1).arrowPoint2(), QPoint(245, 45));
    EXPECT_EQ(tab.comment(2).record(), otherMaster);
}

// Unlike the previous test, a master changed without being pushed back leaves the linked record as
// it was, even its line colour.
TEST(CommentGeometry, MasterThatStaysInsideLeavesItsLinkedCommentsAlone) {
    AnnotatedImage tab;
    setPicture(tab, 300, 200);
    const CommentRecord first = record({10, 10}, {50, 50});
    tab.appendComment(first);
    tab.appendComment(linkedRecord({260, 20}, first, 0));
    const CommentRecord before = tab.comment(1).record();

    CommentRecord changed = first;
    changed.BoxLeft = 60;
    changed.LineColor = 0x445566;
    tab.setProperties(0, changed);
    EXPECT_EQ(tab.comment(1).record(), before);
}

// background goes into FontBackgroundColor; with ColourNone the arrowhead is expected unfilled;
// pixels pairs a point with its expected colour.
struct LinkCase {
    const char* name;
    int pen;
    QPoint corner, tip;
    Colour background;
    std::vector<std::pair<QPoint, QRgb>> pixels;
};

// Blue line, green arrowhead on an orange-brown picture.
const QRgb Line = rgb(0, 0, 255), Fill = rgb(0, 255, 0), Bare = Ground & 0xFFFFFF;

class CommentLink : public ::testing::TestWithParam<LinkCase> {};

// In the filled case the line starts just past the corner (41 is line, 39 bare) and is one pixel
// thick at pen 1; the base ends are outlined in the line colour, the inside is filled, and points
// beyond the tip or the base end stay bare. Pen 3 widens the line to rows 99 to 101.
TEST_P(CommentLink, LineToTheBaseThenOutlinedFilledArrowhead) {
    const LinkCase& c = GetParam();
    AnnotatedImage tab;
    setPicture(tab, 300, 200);
    CommentRecord fields = record(c.tip, c.corner, c.pen);
    // The record's value 0xFF0000 is expected to paint as Line.
    fields.LineColor = 0xFF0000;
    fields.FontBackgroundColor = c.background;
    const Comment& comment = tab.appendComment(fields);
    // Only the link is drawn on this copy, so box and text cannot touch the checked pixels.
    QImage picture = tab.workImage().copy();
    {
        DrawState drawState = tab.displayState();
        Canvas canvas(picture, drawState);
        comment.drawLink(canvas);
    }
    // For tips left of or above the picture the arrowhead lies outside, yet the line still reaches
    // the edge at x 0 or at (0, 0).
    for (const auto& [point, colour] : c.pixels) {
        SCOPED_TRACE(::testing::Message() << point.x() << "," << point.y());
        EXPECT_EQ(at(picture, point.x(), point.y()), colour);
    }
}

// Tip (140, 100) right of the corner (40, 100): the base runs from (125, 85)
// to (125, 115) and the line ends at (125, 100).
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentLink,
    ::testing::Values(
        LinkCase{"Filled",
                 1,
                 {40, 100},
                 {140, 100},
                 0x00FF00,
                 {{{41, 100}, Line},
                  {{80, 100}, Line},
                  {{80, 99}, Bare},
                  {{80, 101}, Bare},
                  {{39, 100}, Bare},
                  {{125, 90}, Line},
                  {{125, 110}, Line},
                  {{130, 100}, Fill},
                  {{128, 95}, Fill},
                  {{142, 100}, Bare},
                  {{125, 80}, Bare}}},
        LinkCase{"NotFilledWithNoBackground",
                 1,
                 {40, 100},
                 {140, 100},
                 ColourNone,
                 {{{80, 100}, Line}, {{125, 90}, Line}, {{130, 100}, Bare}, {{127, 95}, Bare}}},
        LinkCase{"WidePen",
                 3,
                 {40, 100},
                 {140, 100},
                 0x00FF00,
                 {{{80, 99}, Line},
                  {{80, 100}, Line},
                  {{80, 101}, Line},
                  {{80, 97}, Bare},
                  {{80, 103}, Bare},
                  {{131, 100}, Fill}}},
        // After a crop: the arrowhead is outside, the line still reaches the edge.
        LinkCase{"TipLeftOfThePicture",
                 1,
                 {100, 60},
                 {-30, 60},
                 0x00FF00,
                 {{{0, 60}, Line}, {{50, 60}, Line}, {{50, 61}, Bare}, {{0, 45}, Bare}}},
        LinkCase{"TipAboveAndLeftOfThePicture",
                 1,
                 {60, 60},
                 {-20, -20},
                 0x00FF00,
                 {{{30, 30}, Line}, {{0, 0}, Line}, {{1, 0}, Bare}, {{30, 31}, Bare}}}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

} // namespace
