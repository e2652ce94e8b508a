#include "document/AnnotatedImage.h"
#include "document/Canvas.h"
#include "document/Comment.h"
#include "document/CommentLook.h"
#include "document/DrawingInteraction.h"

#include "TestComments.h"

#include <gtest/gtest.h>

#include <vector>

// The mouse in draw mode, driven as a user drives it: press, several moves
// with the button held, release; all points in picture pixels.

namespace {

using Effects = DrawingInteraction::Effects;

const QString Stamp = QStringLiteral("2024-05-01 10:00");
const QRgb Ground = qRgb(201, 101, 51);

class CommentMouse : public ::testing::Test {
protected:
    void SetUp() override {
        look.fontName = look.titleFontName = TestFont;
        look.penWidth = 2;
        look.lineColour = 0x0000C0;
        look.fontBackgroundColour = 0xF0FFF0;
        look.titleColour = 0x80FFFF;
        look.bevel = CommentLook::Bevel::Inner;
        look.shadow = true;
        setPicture(400, 300);
    }

    void setPicture(int width, int height) {
        tab.loadComments({});
        setPlainPicture(tab, width, height, Ground);
        tab.setDrawingDefaults(look);
        tab.redrawComments();
    }

    // A master of another look than the preferences: pen 3, box 150..370 x
    // 100..220, its tip below left.
    Comment& addMaster(QPoint corner = {150, 100}, QPoint tip = {60, 280}) {
        CommentRecord r;
        r.FontName = r.TitleFontName = TestFont;
        r.TitleFontSize = 12;
        r.PenWidth = 3;
        r.LineColor = 0x00A000;
        r.FontColor = 0x400000;
        r.FontBackgroundColor = 0xE0E0FF;
        r.TitleColor = 0xFFC080;
        r.TitleFontColor = 0x202020;
        r.CommentBevel = 0;
        r.CommentShadow = 0;
        r.BoxLeft = corner.x();
        r.BoxTop = corner.y();
        r.TipX = tip.x();
        r.TipY = tip.y();
        r.Text = QStringLiteral("text of the master");
        Comment& c = tab.appendComment(r);
        tab.redrawComments();
        return c;
    }

    // Press at the first point, move through the others, release at the last.
    Effects dragVia(const std::vector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton) {
        mouse.press(tab, points.front(), button);
        for (size_t i = 1; i < points.size(); ++i)
            mouse.move(tab, points[i]);
        return mouse.release(tab, points.back(), button, look, Stamp);
    }
    // Press, move there in `steps` even steps, release there.
    Effects drag(QPoint from, QPoint to, int steps = 6) {
        std::vector<QPoint> points{from};
        for (int i = 1; i <= steps; ++i)
            points.push_back(from + (to - from) * i / steps);
        return dragVia(points);
    }

    void expectDisplayAsRedrawn() { ::expectDisplayAsRedrawn(tab); }

    int headerHeight(const Comment& c) const {
        return Canvas::lineHeight(c.TitleFontName, c.TitleFontSize);
    }

    AnnotatedImage tab;
    DrawingInteraction mouse;
    CommentLook look;
};

// ---- the rubber band ----

TEST_F(CommentMouse, DragsThatStayWithinTwentyPixelsCreateNothing) {
    const struct {
        const char* name;
        std::vector<QPoint> points;
    } cases[] = {
        {"click", {{100, 100}}},
        {"twenty across and down", {{100, 100}, {110, 110}, {120, 120}}},
        {"twenty up and left", {{100, 100}, {90, 95}, {80, 80}, {95, 90}}},
        {"back to the press point", {{100, 100}, {118, 85}, {100, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Effects effects = dragVia(c.points);
        EXPECT_EQ(tab.count(), 0);
        EXPECT_FALSE(effects.modified);
        EXPECT_EQ(effects.editIndex, -1);
        EXPECT_EQ(tab.displayImage(), tab.workImage());
    }
}

TEST_F(CommentMouse, ReleaseOnThePressPointCreatesNothingAfterTheBandShowed) {
    dragVia({{100, 100}, {130, 140}, {170, 190}, {120, 110}, {100, 100}});
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(tab.displayImage(), tab.workImage()) << "the band is wiped";

    dragVia({{100, 100}, {121, 100}, {105, 100}});
    EXPECT_EQ(tab.count(), 1) << "once the band showed, a release elsewhere creates";
}

// A band that never showed has drawn nothing, so it must not wipe what is
// near the press point: here the frame and shadow right of a box.
TEST_F(CommentMouse, ShortDragBesideABoxLeavesTheBoxAlone) {
    const Comment& master = addMaster();
    const int right = master.BoxLeft + master.BoxWidth;
    ASSERT_EQ(tab.hitTest({right + 10, 150}, -1).kind, AnnotatedImage::HitNothing);
    dragVia({{right + 10, 150}, {right + 7, 152}, {right + 4, 154}});
    EXPECT_EQ(tab.count(), 1);
    expectDisplayAsRedrawn();
}

// Over a box (a drop target, shown inverted) and back to the press point:
// nothing is created and the box is shown as before.
TEST_F(CommentMouse, BandBackFromABoxToThePressPointRestoresTheBox) {
    addMaster();
    dragVia({{30, 250}, {120, 190}, {200, 150}, {30, 250}});
    EXPECT_EQ(tab.count(), 1);
    expectDisplayAsRedrawn();
}

TEST_F(CommentMouse, DragCreatesAMasterWithThePreferredLook) {
    setPicture(600, 400);
    const Effects first = drag({50, 60}, {300, 200});
    ASSERT_EQ(tab.count(), 1);
    const Comment& c = tab.comment(0);
    EXPECT_EQ(QPoint(c.TipX, c.TipY), QPoint(50, 60));
    EXPECT_EQ(QPoint(c.BoxLeft, c.BoxTop), QPoint(300, 200));
    EXPECT_EQ(QSize(c.BoxWidth, c.BoxHeight), QSize(220, 120));
    EXPECT_EQ(c.PenWidth, 2);
    EXPECT_EQ(c.LineColor, look.lineColour);
    EXPECT_EQ(c.FontColor, look.fontColour);
    EXPECT_EQ(c.FontBackgroundColor, look.fontBackgroundColour);
    EXPECT_EQ(c.TitleColor, look.titleColour);
    EXPECT_EQ(c.TitleFontColor, look.titleFontColour);
    EXPECT_EQ(c.FontName, TestFont);
    EXPECT_EQ(c.TitleFontName, TestFont);
    EXPECT_EQ(c.FontSize, look.fontSize);
    EXPECT_EQ(c.TitleFontSize, look.titleFontSize);
    EXPECT_EQ(c.CommentBevel, 1);
    EXPECT_EQ(c.CommentShadow, 0);
    EXPECT_EQ(c.TimeStamp, Stamp);
    EXPECT_EQ(c.LinkedTo, -1);
    EXPECT_TRUE(c.Text.isEmpty());
    EXPECT_EQ(c.number(), 1);
    EXPECT_TRUE(first.modified);
    EXPECT_EQ(first.editIndex, 0);
    expectDisplayAsRedrawn();

    const Effects second = drag({550, 380}, {40, 30});
    ASSERT_EQ(tab.count(), 2);
    EXPECT_EQ(tab.comment(1).number(), 2);
    EXPECT_EQ(second.editIndex, 1);
    expectDisplayAsRedrawn();
}

// The release point is first kept to 0..W-4, 0..H-4, then the box is kept
// inside the margins (pen 2: from 6 to W - 7).
TEST_F(CommentMouse, NewBoxIsKeptInsideThePicture) {
    const struct {
        const char* name;
        QPoint release, corner;
    } cases[] = {
        {"right and below", {700, 500}, {173, 173}},
        {"left and above", {-50, -40}, {6, 6}},
        {"right edge", {399, 20}, {173, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPicture(400, 300);
        drag({200, 150}, c.release);
        ASSERT_EQ(tab.count(), 1);
        EXPECT_EQ(QPoint(tab.comment(0).BoxLeft, tab.comment(0).BoxTop), c.corner);
        EXPECT_EQ(QPoint(tab.comment(0).TipX, tab.comment(0).TipY), QPoint(200, 150));
    }
}

// Dropped on a box (header or body): a linked comment that shares the box
// and the look of that comment; the target becomes the selection.
TEST_F(CommentMouse, DropOnABoxCreatesALinkedComment) {
    const struct {
        const char* name;
        int dy; // below the box top
    } zones[] = {{"header", 2}, {"body", 60}};
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.name);
        setPicture(400, 300);
        addMaster({20, 20}, {10, 280});
        const Comment& target = addMaster();
        mouse.reset();
        const Effects effects = drag({390, 290}, {target.BoxLeft + 100, target.BoxTop + zone.dy});
        ASSERT_EQ(tab.count(), 3);
        const Comment& linked = tab.comment(2);
        EXPECT_EQ(linked.LinkedTo, 1);
        EXPECT_EQ(linked.Text, QStringLiteral("[Linked to Comment 2]"));
        EXPECT_EQ(linked.number(), 3);
        EXPECT_EQ(QPoint(linked.TipX, linked.TipY), QPoint(390, 290));
        EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(target.BoxLeft, target.BoxTop));
        EXPECT_EQ(linked.PenWidth, target.PenWidth);
        EXPECT_EQ(linked.LineColor, target.LineColor);
        EXPECT_EQ(linked.FontColor, target.FontColor);
        EXPECT_EQ(linked.FontBackgroundColor, target.FontBackgroundColor);
        EXPECT_EQ(linked.TitleColor, target.TitleColor);
        EXPECT_EQ(linked.TitleFontColor, target.TitleFontColor);
        EXPECT_EQ(linked.TitleFontSize, target.TitleFontSize);
        EXPECT_EQ(linked.CommentBevel, target.CommentBevel);
        EXPECT_EQ(effects.editIndex, -1) << "no editing of a linked comment";
        EXPECT_TRUE(effects.modified);
        EXPECT_EQ(mouse.lastSelectedIndex(), 1);
        EXPECT_EQ(mouse.target(tab), 1);
        EXPECT_EQ(target.Text, QStringLiteral("text of the master"));
        expectDisplayAsRedrawn();
    }
}

TEST_F(CommentMouse, DropOnAnArrowheadCreatesAMaster) {
    const Comment& other = addMaster({150, 100}, {60, 280});
    // Inside the arrowhead, near the middle of tip and base.
    const QPoint inside =
        (QPoint(other.TipX, other.TipY) * 2 + other.arrowPoint1() + other.arrowPoint2()) / 4;
    ASSERT_EQ(tab.hitTest(inside, -1).kind, AnnotatedImage::HitArrow);
    const Effects effects = drag({380, 20}, inside);
    ASSERT_EQ(tab.count(), 2);
    EXPECT_EQ(tab.comment(1).LinkedTo, -1);
    EXPECT_TRUE(tab.comment(1).Text.isEmpty());
    EXPECT_EQ(effects.editIndex, 1);
}

// ---- pressing on a comment ----

TEST_F(CommentMouse, PressingOnABoxDragsByTheHeaderAndEditsTheBody) {
    const struct {
        const char* name;
        int dy; // below the box top; the header is h high
        int dh; // times h
        bool boxDrag;
        int editIndex;
    } cases[] = {
        {"header", 0, 0, true, -1},
        {"last header row", -2, 1, true, -1},
        {"first body row", -1, 1, false, 0},
        {"body", 60, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPicture(400, 300);
        const Comment& master = addMaster();
        const QRect box(master.BoxLeft, master.BoxTop, master.BoxWidth, master.BoxHeight);
        const QPoint point(master.BoxLeft + 50, master.BoxTop + c.dy + c.dh * headerHeight(master));
        mouse.reset();
        const Effects effects = mouse.press(tab, point, Qt::LeftButton);
        EXPECT_EQ(mouse.draggingBox(), c.boxDrag);
        EXPECT_EQ(effects.editIndex, c.editIndex);
        EXPECT_FALSE(mouse.bandActive());
        mouse.move(tab, point + QPoint(-40, 30));
        mouse.release(tab, point + QPoint(-40, 30), Qt::LeftButton, look, Stamp);
        EXPECT_EQ(tab.count(), 1) << "no new comment";
        const QRect moved(master.BoxLeft, master.BoxTop, master.BoxWidth, master.BoxHeight);
        EXPECT_EQ(moved, c.boxDrag ? box.translated(-40, 30) : box);
    }
}

// The box follows the pointer until the margins stop it; the linked comments
// follow its corner, the tips stay.
TEST_F(CommentMouse, BoxDragStopsAtTheMarginsAndTakesTheLinkedComments) {
    const Comment& master = addMaster({100, 80}, {20, 280});
    drag({385, 290}, {master.BoxLeft + 110, master.BoxTop + 60}); // linked to it
    ASSERT_EQ(tab.count(), 2);
    ASSERT_EQ(tab.comment(1).LinkedTo, 0);
    const Comment& linked = tab.comment(1);
    const int p = master.PenWidth; // 3

    const QPoint grip(master.BoxLeft + 20, master.BoxTop + 2);
    mouse.reset();
    mouse.press(tab, grip, Qt::LeftButton);
    ASSERT_TRUE(mouse.draggingBox());
    for (int i = 1; i <= 8; ++i)
        mouse.move(tab, grip - grip * i / 8);
    EXPECT_EQ(QPoint(master.BoxLeft, master.BoxTop), QPoint(p + 4, p + 4));
    EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(p + 4, p + 4));
    expectDisplayAsRedrawn();

    for (int i = 1; i <= 8; ++i)
        mouse.move(tab, QPoint(399, 299) * i / 8);
    const Effects effects = mouse.release(tab, {399, 299}, Qt::LeftButton, look, Stamp);
    EXPECT_EQ(master.BoxLeft + master.BoxWidth, 400 - p - 5);
    EXPECT_EQ(master.BoxTop + master.BoxHeight, 300 - p - 5);
    EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(master.BoxLeft, master.BoxTop));
    EXPECT_EQ(QPoint(master.TipX, master.TipY), QPoint(20, 280));
    EXPECT_EQ(QPoint(linked.TipX, linked.TipY), QPoint(385, 290));
    EXPECT_TRUE(effects.modified);
    EXPECT_EQ(tab.count(), 2);
    expectDisplayAsRedrawn();
}

TEST_F(CommentMouse, ArrowheadDragMovesTheTip) {
    const Comment& c = addMaster({150, 100}, {60, 280});
    const QPoint inside = (QPoint(c.TipX, c.TipY) * 2 + c.arrowPoint1() + c.arrowPoint2()) / 4;
    const QRect box(c.BoxLeft, c.BoxTop, c.BoxWidth, c.BoxHeight);
    const Effects effects = drag(inside, inside + QPoint(90, -40));
    EXPECT_TRUE(effects.modified);
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(QPoint(c.TipX, c.TipY), QPoint(150, 240));
    EXPECT_EQ(QRect(c.BoxLeft, c.BoxTop, c.BoxWidth, c.BoxHeight), box);
    EXPECT_EQ(c.arrowPoint1(), QPoint(165, 225));
    EXPECT_EQ(c.arrowPoint2(), QPoint(135, 225));
    expectDisplayAsRedrawn();
}

// The boxes keep their order: a box under another one stays under it after
// its tip was dragged.
TEST_F(CommentMouse, ArrowheadDragKeepsTheBoxesInTheirOrder) {
    const Comment& under = addMaster({40, 40}, {20, 280});
    addMaster({150, 100}, {390, 290}); // over the lower right of the first
    const QPoint inside =
        (QPoint(under.TipX, under.TipY) * 2 + under.arrowPoint1() + under.arrowPoint2()) / 4;
    ASSERT_EQ(tab.hitTest(inside, -1).kind, AnnotatedImage::HitArrow);
    drag(inside, inside + QPoint(20, 0));
    expectDisplayAsRedrawn();
}

// ---- small pictures ----

// A picture smaller than a new box grows to hold it.
TEST_F(CommentMouse, SmallPictureGrowsForANewComment) {
    const struct {
        const char* name;
        QSize size;
        bool wider, higher;
    } cases[] = {
        {"both", {100, 80}, true, true},
        {"narrow", {150, 260}, true, false},
        {"low", {300, 100}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPicture(c.size.width(), c.size.height());
        QImage marked = tab.workImage();
        marked.setPixel(3, 3, qRgb(1, 2, 3));
        tab.setPictures(marked);
        tab.redrawComments();
        drag({5, 5}, {60, 60});
        ASSERT_EQ(tab.count(), 1);
        const QSize grown = tab.workImage().size();
        EXPECT_EQ(tab.displayImage().size(), grown);
        EXPECT_EQ(grown.width() > c.size.width(), c.wider);
        EXPECT_EQ(grown.height() > c.size.height(), c.higher);
        const Comment& box = tab.comment(0);
        EXPECT_GE(grown.width(), box.BoxLeft + box.BoxWidth);
        EXPECT_GE(grown.height(), box.BoxTop + box.BoxHeight);
        EXPECT_EQ(tab.workImage().pixel(3, 3) & 0xFFFFFF, qRgb(1, 2, 3) & 0xFFFFFF);
        EXPECT_EQ(tab.workImage().pixel(c.size.width() - 1, c.size.height() - 1), Ground);
        expectDisplayAsRedrawn();
    }
}

// The grown picture keeps the new box inside its margins, as every new box
// is kept: with pen p it ends at W - 5 - p and H - 5 - p at the most, and
// its whole frame and shadow show.
TEST_F(CommentMouse, GrownPictureKeepsTheNewBoxInsideItsMargins) {
    for (const int position : {0, 1, 2, 3}) {
        const int p = position + 1;
        SCOPED_TRACE(::testing::Message() << "pen " << p);
        look.penWidth = p;
        setPicture(100, 80);
        drag({5, 5}, {60, 60});
        ASSERT_EQ(tab.count(), 1);
        const Comment& box = tab.comment(0);
        const int W = tab.workImage().width(), H = tab.workImage().height();
        const int right = box.BoxLeft + box.BoxWidth, bottom = box.BoxTop + box.BoxHeight;
        EXPECT_LE(right, W - 5 - p);
        EXPECT_LE(bottom, H - 5 - p);
        // The outermost frame pixels: R + p + 3 + p / 2 and B + p + 3 + p / 2;
        // the shadow ends trunc(1.3 p) + 8 beyond the box.
        EXPECT_LT(right + p + 3 + p / 2, W);
        EXPECT_LT(bottom + p + 3 + p / 2, H);
        EXPECT_LT(right + int(1.3 * p) + 8, W);
        EXPECT_LT(bottom + int(1.3 * p) + 8, H);
    }
}

} // namespace
