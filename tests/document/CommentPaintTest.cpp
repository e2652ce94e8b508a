/*
 * Tests how a comment is painted, pixel by pixel: the canvas rules for rectangles, lines and text
 * cells; the bevelled frame; the header and body text; the fitted height; the shadow; and the
 * order in which redraw paints several comments. Each test loads a plain picture into an
 * AnnotatedImage and appends CommentRecords. It then either paints one comment onto a copy of the
 * work picture through a Canvas, or redraws everything and reads the display image. Expected
 * pixels come from painting the same pieces on their own (text through Canvas, the shadow from its
 * formula) or from numbers worked out by hand, and the images are compared exactly.
 */
#include "document/AnnotatedImage.h"
#include "document/Canvas.h"
#include "document/Comment.h"

#include "TestComments.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// What a comment's box and shadow look like, pixel by pixel, and the order
// in which the comments of a picture are painted.

namespace {

// No product of these with a shadow factor is a whole number.
const QRgb Ground = qRgb(201, 101, 51);

// The bevel colours in the order the outer bevel paints them.
const QRgb Bevel[4] = {rgb(95, 93, 82), rgb(223, 221, 208), rgb(135, 150, 154), rgb(186, 186, 186)};
// Body and Title are the pixels these Colour values paint as. 0x83FFFF ends up as red 255, green
// 255, blue 131, so the low byte of a Colour is its red; BodyColour reads the same either way
// round.
const Colour BodyColour = 0xC0FFC0, TitleColour = 0x83FFFF;
const QRgb Body = rgb(192, 255, 192), Title = rgb(255, 255, 131);

class CommentPaint : public ::testing::Test {
protected:
    // Each test starts from a plain 400 x 300 picture in Ground.
    void SetUp() override { setPicture(400, 300); }

    void setPicture(int width, int height) { setPlainPicture(tab, width, height, Ground); }

    // A box at (100, 80), 150 x 100, without shadow, its tip on the corner
    // (no arrow), no text and no time stamp.
    static CommentRecord box(int pen = 1, int bevel = 0) {
        // CommentShadow 1 is the shadow switched off; the shadow tests set it to 0 to turn it on.
        // An empty TimeStamp leaves nothing at the right of the header.
        CommentRecord r;
        r.TipX = r.BoxLeft = 100;
        r.TipY = r.BoxTop = 80;
        r.BoxWidth = 150;
        r.BoxHeight = 100;
        r.PenWidth = pen;
        r.CommentBevel = bevel;
        r.CommentShadow = 1;
        r.FontName = r.TitleFontName = TestFont;
        r.FontBackgroundColor = BodyColour;
        r.TitleColor = TitleColour;
        r.TitleFontColor = 0x800000;
        r.FontColor = 0x000080;
        r.TimeStamp = QString();
        return r;
    }

    // Paints the comment at `index` alone on a fresh copy of the work picture.
    QImage paintAlone(int index, bool fitHeight = false) {
        // Only the copy is painted, so the work picture stays the reference for later comparisons
        // and for the shadow, which reads from it.
        QImage painted = tab.workImage().copy();
        {
            // The canvas lives only inside this block, so it is gone before the painted image is
            // returned.
            DrawState drawState = tab.displayState();
            Canvas canvas(painted, drawState);
            // With fitHeight the call may also change the comment's BoxHeight, as
            // FittingTheHeightFollowsTheText checks.
            tab.comment(index).drawComment(canvas, tab, fitHeight);
        }
        return painted;
    }

    // Text drawn with the canvas as a comment draws it.
    static void drawText(QImage& image, const QString& font, int size, Colour colour,
                         Colour background, QPoint where, const QString& text) {
        // A fresh default DrawState, not taken from any AnnotatedImage.
        DrawState state;
        Canvas canvas(image, state);
        canvas.setFont(font, size, colour);
        canvas.setTextBackground(background);
        canvas.textOut(where.x(), where.y(), text);
    }

    AnnotatedImage tab;
};

// ---- the pixel rules the layout is written in ----

TEST_F(CommentPaint, CanvasRectanglesLinesAndTextCells) {
    // The pen 0xFF0000 shows as blue and the brush as green, by the same byte order as the colours
    // above. The Ground copy has its alpha byte cleared to match the pixel reads it is compared
    // with.
    const QRgb pen = rgb(0, 0, 255), fill = rgb(0, 255, 0), ground = Ground & 0xFFFFFF;
    const struct {
        int width;
        int firstOutline, lastOutline; // columns of the left band
    } pens[] = {{1, 10, 10}, {2, 9, 10}, {3, 9, 11}, {4, 8, 11}};
    for (const auto& p : pens) {
        SCOPED_TRACE(::testing::Message() << "pen " << p.width);
        QImage image = tab.workImage().copy();
        {
            DrawState drawState = tab.displayState();
            Canvas canvas(image, drawState);
            canvas.setPen(0xFF0000, p.width);
            canvas.setBrush(0x00FF00);
            canvas.rectangle(10, 10, 40, 30); // columns 10..39, rows 10..29
        }
        // The right band mirrors the left one about the border pixel 39.
        const int mirror = 10 + 39;
        // The column just outside each band must still show the picture, and the column just
        // inside must show the fill.
        EXPECT_EQ(at(image, p.firstOutline - 1, 20), ground);
        EXPECT_EQ(at(image, mirror - p.firstOutline + 1, 20), ground);
        for (int x = p.firstOutline; x <= p.lastOutline; ++x) {
            EXPECT_EQ(at(image, x, 20), pen) << x;
            EXPECT_EQ(at(image, mirror - x, 20), pen) << mirror - x;
        }
        EXPECT_EQ(at(image, p.lastOutline + 1, 20), fill);
        EXPECT_EQ(at(image, mirror - p.lastOutline - 1, 20), fill);
    }

    // The second half checks that a line leaves out its end point and that a text cell fills width
    // x height from its top left point.
    QImage image = tab.workImage().copy();
    const QString text = QStringLiteral("Hg");
    int width = 0, height = 0;
    {
        DrawState drawState = tab.displayState();
        Canvas canvas(image, drawState);
        canvas.setPen(0xFF0000, 1);
        canvas.line(10, 50, 20, 50);
        canvas.setFont(TestFont, 10, 0x000000);
        canvas.setTextBackground(0x00FF00);
        canvas.textOut(50, 60, text);
        width = canvas.textWidth(text);
        height = canvas.textHeight();
    }
    EXPECT_EQ(at(image, 10, 50), pen) << "a line covers its start";
    EXPECT_EQ(at(image, 19, 50), pen);
    EXPECT_EQ(at(image, 20, 50), ground) << "and not its end";
    // The canvas text height must equal Canvas::lineHeight for the same font and size, since the
    // layout tests build positions from lineHeight.
    EXPECT_EQ(height, Canvas::lineHeight(TestFont, 10));
    EXPECT_EQ(at(image, 50, 60), fill) << "the text cell starts at the point";
    EXPECT_EQ(at(image, 50 + width - 1, 60 + height - 1), fill);
    EXPECT_EQ(at(image, 49, 60), ground);
    EXPECT_EQ(at(image, 50, 59), ground);
    EXPECT_EQ(at(image, 50 + width, 60), ground);
    EXPECT_EQ(at(image, 50, 60 + height), ground);
}

// ---- the frame ----

struct BevelCase {
    // The name becomes the test name. Bevel 0 is the outer and 1 the inner bevel, as the
    // instantiation pairs them.
    const char* name;
    int pen;
    int bevel;
};

// What a pixel next to the box shows: a bevel colour by the order the outer
// bevel paints them, the body (header bar at the top), or the picture.
enum Slot { First, Second, Third, Fourth, Inside, Outside };
// The offset is counted from the border pixel (L, T, R or B), and slot is what that pixel must
// show.
struct Edge {
    int offset;
    Slot slot;
};
struct Sides {
    std::vector<Edge> far;  // from R (right) and B (bottom) outwards
    std::vector<Edge> near; // from L (left) and T (top) outwards
};

// Runs the frame test once for each BevelCase given below.
class CommentBevel : public CommentPaint, public ::testing::WithParamInterface<BevelCase> {};

TEST_P(CommentBevel, FourNestedRectanglesOutlinedWithThePen) {
    // Worked out with the rectangle rule: a pen of width p reaches p / 2
    // outwards and (p - 1) / 2 inwards from the border pixels.
    const std::map<int, Sides> sides = {
        {1,
         {{{2, Inside}, {3, Third}, {4, First}, {5, Outside}},
          {{-3, Inside}, {-4, Fourth}, {-5, Second}, {-6, Outside}}}},
        {2,
         {{{3, Inside}, {4, Fourth}, {5, Third}, {6, First}, {7, Outside}},
          {{-4, Inside}, {-5, Fourth}, {-6, Fourth}, {-7, Second}, {-8, Outside}}}},
        {3,
         {{{3, Inside}, {4, Fourth}, {5, Fourth}, {6, Third}, {7, First}, {8, Outside}},
          {{-4, Inside}, {-5, Fourth}, {-6, Fourth}, {-7, Fourth}, {-8, Second}, {-9, Outside}}}},
    };
    const BevelCase& c = GetParam();
    tab.appendComment(box(c.pen, c.bevel));
    const QImage image = paintAlone(0);
    // midY lies in the body below the header. midX sits near the right end, so the top edge meets
    // the header bar (hence Title) clear of the header text at the left.
    const int L = 100, T = 80, R = 250, B = 180, midY = T + 60, midX = R - 10;
    const auto expected = [&](Slot slot, QRgb inside) {
        if (slot == Inside)
            return inside;
        if (slot == Outside)
            return Ground & 0xFFFFFF;
        // The inner bevel paints the same four colours in reverse: slot First gives Bevel[3], and
        // Fourth gives Bevel[0].
        return Bevel[c.bevel == 1 ? 3 - slot : slot];
    };
    // The right and bottom sides both meet the body inside, because the bottom edge lies below the
    // body.
    for (const Edge& e : sides.at(c.pen).far) {
        SCOPED_TRACE(e.offset);
        EXPECT_EQ(at(image, R + e.offset, midY), expected(e.slot, Body)) << "right";
        EXPECT_EQ(at(image, midX, B + e.offset), expected(e.slot, Body)) << "bottom";
    }
    for (const Edge& e : sides.at(c.pen).near) {
        SCOPED_TRACE(e.offset);
        EXPECT_EQ(at(image, L + e.offset, midY), expected(e.slot, Body)) << "left";
        EXPECT_EQ(at(image, midX, T + e.offset), expected(e.slot, Title)) << "top";
    }
}

// The test names come from BevelCase::name, so a failure names pen and bevel.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommentBevel,
    ::testing::Values(BevelCase{"OuterPen1", 1, 0}, BevelCase{"OuterPen2", 2, 0},
                      BevelCase{"OuterPen3", 3, 0}, BevelCase{"InnerPen1", 1, 1},
                      BevelCase{"InnerPen2", 2, 1}, BevelCase{"InnerPen3", 3, 1}),
    [](const ::testing::TestParamInfo<BevelCase>& info) { return std::string(info.param.name); });

TEST_F(CommentPaint, BodyAndHeaderBarWithoutColourShowThePicture) {
    // A different colour on every pixel, under a box whose own line crosses
    // its body on the way to a tip at the bottom right.
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 5 + x * 3) & 255, (x ^ y) & 255));
    // The gradient picture stands under the box in place of the plain Ground.
    tab.setPictures(picture);
    const int L = 100, T = 80, R = 250, B = 180;
    // Both areas are placed with the height and advance of the test font at size 10, the size the
    // test takes for both texts.
    const int h = QFontMetrics(Canvas::fontFor(TestFont, 10)).height();
    // The area runs from two text lines plus two rows below the top down to B, below the header
    // and the one body line.
    const QRect bodyBelowText(L, T + 2 * h + 2, R - L, B - (T + 2 * h + 2));
    // The area starts right of the "Comment 1" header text at the bar's top row T - 3, and is 20
    // wide and h - 1 high.
    const QRect barRightOfText(L + QFontMetrics(Canvas::fontFor(TestFont, 10))
                                       .horizontalAdvance(QStringLiteral("Comment 1")),
                               T - 3, 20, h - 1);

    // Each call clears the comments, adds one box with its tip at (330, 260), redraws and copies
    // the display image, because the next call redraws that same image.
    const auto paint = [&](Colour background, Colour title) {
        CommentRecord fields = box(2);
        fields.FontBackgroundColor = background;
        fields.TitleColor = title;
        fields.TipX = 330;
        fields.TipY = 260;
        fields.Text = QStringLiteral("Wrong total");
        tab.loadComments({});
        tab.appendComment(fields);
        tab.redrawComments();
        return tab.displayImage().copy();
    };
    // This is the reference with both colours set, against which the frames of every case are
    // compared.
    const QImage filled = paint(BodyColour, TitleColour);

    const struct {
        const char* name;
        Colour background, title;
    } cases[] = {
        {"both", BodyColour, TitleColour},
        {"no background", ColourNone, TitleColour},
        {"no header colour", BodyColour, ColourNone},
        {"neither", ColourNone, ColourNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paint(c.background, c.title);
        // Counts wrong pixels instead of failing on each, so one mismatch gives one message per
        // area.
        const auto expectArea = [&](const QRect& area, Colour colour, const char* what) {
            int wrong = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    // Where a colour is ColourNone, the pixel must be the picture's own.
                    const QRgb want = colour == ColourNone ? at(picture, x, y)
                                                           : toQColor(colour).rgb() & 0xFFFFFF;
                    wrong += at(image, x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << what;
        };
        expectArea(bodyBelowText, c.background, "body");
        expectArea(barRightOfText, c.title, "header bar");

        // The frame around body and bar is as with colours (where their
        // outlines, a pixel wide outwards with a pen of 2, do not reach).
        const QRect inner(L - 4, T - 4, R - L + 8, B - T + 8);
        const QRect outer = inner.adjusted(-8, -8, 8, 8);
        // Counts pixels in the 8 pixel ring outside inner that differ from the coloured reference.
        int frame = 0;
        for (int y = outer.top(); y <= outer.bottom(); ++y)
            for (int x = outer.left(); x <= outer.right(); ++x)
                frame += !inner.contains(x, y) && image.pixel(x, y) != filled.pixel(x, y);
        EXPECT_EQ(frame, 0) << "frame pixels differ";
        // The texts are drawn as ever: they change the pixels of their cells.
        const auto changed = [&](const QRect& cell, Colour under) {
            int count = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    count +=
                        at(image, x, y) != (under == ColourNone ? at(picture, x, y)
                                                                : toQColor(under).rgb() & 0xFFFFFF);
            return count;
        };
        // The cells are placed where the header and body tests below put text: the header at (L, T
        // - 3) and the first body line at (L - 2, T + h - 1).
        EXPECT_GT(changed(QRect(L - 2, T + h - 1, 60, h), c.background), 20) << "body text";
        EXPECT_GT(changed(QRect(L, T - 3, 40, h), c.title), 20) << "header text";
    }
}

// ---- the header ----

QString cutToWidth(QString text, const QFontMetrics& metrics, int width) {
    // The check uses >=, so a header exactly as wide as the box is still cut.
    while (!text.isEmpty() && metrics.horizontalAdvance(text) >= width)
        text.chop(1);
    return text;
}

TEST_F(CommentPaint, HeaderShowsTheNumberAndTheStampWhenThereIsRoom) {
    const QFontMetrics metrics(Canvas::fontFor(TestFont, 10));
    const int header3 = metrics.horizontalAdvance(QStringLiteral("Comment 3"));
    const int stamp = metrics.horizontalAdvance(QStringLiteral("12:34"));
    // The stamp shows only while the header and stamp widths together stay within the box width:
    // the stamp is shown at header3 + stamp and dropped at one pixel less.
    const struct {
        const char* name;
        int number, boxWidth;
        QString header; // empty: "Comment 3" cut to the box
        bool stampShown;
    } cases[] = {
        {"number and stamp", 3, 150, QStringLiteral("Comment 3"), true},
        {"number 0", 0, 150, QStringLiteral("Comment --"), true},
        {"negative number", -2, 150, QStringLiteral("Comment --"), true},
        {"stamp just fits", 3, header3 + stamp, QStringLiteral("Comment 3"), true},
        {"stamp one pixel too wide", 3, header3 + stamp - 1, QStringLiteral("Comment 3"), false},
        {"header as wide as the box is cut", 3, header3, QString(), false},
        {"narrow box", 3, 30, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommentRecord fields = box();
        fields.BoxWidth = c.boxWidth;
        fields.TimeStamp = QStringLiteral("12:34");
        tab.loadComments({});
        // setNumber replaces the number the comment got on appending, so numbers 0 and -2 can be
        // tried.
        tab.appendComment(fields).setNumber(c.number);
        const QImage image = paintAlone(0);

        const QString header = c.header.isEmpty()
                                   ? cutToWidth(QStringLiteral("Comment 3"), metrics, c.boxWidth)
                                   : c.header;
        // Guards the cut cases: the box must really be too narrow for the full header.
        if (c.header.isEmpty()) {
            ASSERT_NE(header, QStringLiteral("Comment 3"));
        }
        const int L = 100, T = 80, R = L + c.boxWidth, h = metrics.height();
        QImage expected = image.copy();
        // The expected bar covers rows T - 3 to T + h - 4 and columns L - 3 to R + 2. The header
        // text goes on it at (L, T - 3), and the stamp is drawn right-aligned so that it ends at
        // R.
        for (int y = T - 3; y < T + h - 3; ++y)
            for (int x = L - 3; x < R + 3; ++x)
                expected.setPixel(x, y, qRgb(255, 255, 131));
        drawText(expected, TestFont, 10, fields.TitleFontColor, TitleColour, {L, T - 3}, header);
        if (c.stampShown)
            drawText(expected, TestFont, 10, fields.TitleFontColor, TitleColour, {R - stamp, T - 3},
                     QStringLiteral("12:34"));
        // The whole images must match, so nothing else in the header may differ.
        EXPECT_EQ(image, expected);
    }
}

// ---- the body text ----

// The body starts one header line below the top and goes on in lines of the
// body font, each piece at (L - 2, y - 1).
TEST_F(CommentPaint, BodyLinesStartBelowTheHeaderInTheBodyFont) {
    const QFontMetrics body(Canvas::fontFor(TestFont, 8));
    const int alphaBeta = body.horizontalAdvance(QStringLiteral("alpha beta"));
    // A line fits while its width is at most the box width less 10: alphaBeta + 10 keeps "alpha
    // beta" whole, while + 9 breaks it at the blank.
    const struct {
        const char* name;
        QString text;
        int boxWidth;
        std::vector<std::pair<QString, int>> pieces; // text and line number
    } cases[] = {
        {"lines and an empty line",
         QStringLiteral("first line\r\nsecond\r\n\r\nfourth"),
         150,
         {{"first line", 0}, {"second", 1}, {"fourth", 3}}},
        {"wrapped at the blank",
         QStringLiteral("alpha beta"),
         alphaBeta + 9,
         {{"alpha", 0}, {"beta", 1}}},
        {"just fits", QStringLiteral("alpha beta"), alphaBeta + 10, {{"alpha beta", 0}}},
        // With 100 high boxes, the line at 22 + 6 * 13 below the top would
        // reach 22 + 78 - 4 + 13 >= 100.
        {"lines below the box are left out",
         QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"),
         150,
         {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"5", 4}, {"6", 5}}},
    };
    // Both heights are pinned so that the case numbers and the line positions below hold.
    const int h = Canvas::lineHeight(TestFont, 14), lh = Canvas::lineHeight(TestFont, 8);
    ASSERT_EQ(h, 22);
    ASSERT_EQ(lh, 13);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommentRecord fields = box();
        fields.TitleFontSize = 14;
        fields.FontSize = 8;
        fields.BoxWidth = c.boxWidth;
        tab.loadComments({});
        tab.appendComment(fields);
        // The expected image starts as the same box with no text, so only the text pixels can
        // differ.
        QImage expected = paintAlone(0);
        tab.comment(0).Text = c.text;
        const QImage image = paintAlone(0);
        for (const auto& [text, line] : c.pieces)
            drawText(expected, TestFont, 8, fields.FontColor, BodyColour,
                     {100 - 2, 80 + h + line * lh - 1}, text);
        EXPECT_EQ(image, expected);
    }
}

TEST_F(CommentPaint, FittingTheHeightFollowsTheText) {
    // Header lines 22 high, body lines 13.
    ASSERT_EQ(Canvas::lineHeight(TestFont, 14), 22);
    ASSERT_EQ(Canvas::lineHeight(TestFont, 8), 13);
    // Thirty lines are far more than any box here can hold, so the height limits decide.
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("line %1").arg(i);
    const struct {
        const char* name;
        QString text;
        int top, height;
        bool resizing;
        // The expected heights are 22 + 13 times the body lines + 9, with empty text counted as a
        // second header line: 2 * 22 + 9 = 53.
        int expected;
    } cases[] = {
        {"empty text: two header lines", QString(), 80, 100, false, 2 * 22 + 9},
        {"one line break is two empty lines", QStringLiteral("\r\n"), 80, 100, false,
         22 + 2 * 13 + 9},
        {"three lines", QStringLiteral("a\r\nb\r\nc"), 80, 100, false, 22 + 3 * 13 + 9},
        // 300 - 5 - 1 - 50: the box ends on the bottom margin.
        {"capped by the picture", many.join(QStringLiteral("\r\n")), 50, 100, false, 244},
        // While resizing the text stops at the old bottom: lines at 22, 35,
        // 48 and 61 below the top, as 61 - 4 + 13 < 80 <= 74 - 4 + 13.
        {"cut while resizing", many.join(QStringLiteral("\r\n")), 50, 80, true, 22 + 4 * 13 + 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommentRecord fields = box();
        fields.TitleFontSize = 14;
        fields.FontSize = 8;
        fields.Text = c.text;
        fields.BoxTop = fields.TipY = c.top;
        fields.BoxHeight = c.height;
        tab.loadComments({});
        tab.appendComment(fields);
        // Resizing applies only to this paint and is switched off after it, so it does not carry
        // into the next case.
        tab.setResizing(c.resizing);
        paintAlone(0, true);
        tab.setResizing(false);
        EXPECT_EQ(tab.comment(0).BoxHeight, c.expected);
        // The repaint area must reach the new bottom, or the grown part would not be shown again.
        EXPECT_GE(tab.comment(0).repaintRect().bottom(), c.top + c.expected);
    }
}

// ---- the shadow ----

class CommentShadow : public CommentPaint, public ::testing::WithParamInterface<int> {
protected:
    // The shadow as it is defined: four columns right of the box and four
    // rows below it, each pixel of the work picture darkened, the first four
    // of each run less.
    QImage expectedShadow(int pen) const {
        // Each pixel is worked out from the work picture and not from the shadow being built, so
        // darkening never compounds.
        QImage expected = tab.workImage().copy();
        const double factors[4] = {0.39, 0.58, 0.75, 0.9};
        const double fadeIn[4] = {0.6, 0.7, 0.8, 0.9};
        // k is 1.3 * pen cut toward zero: pen 5 gives 6. The box is the shadowed() box at (60,
        // 50), 150 x 100.
        const int k = int(1.3 * pen), L = 60, T = 50, R = L + 150, B = T + 100;
        const auto shade = [&](int x, int y, int j, int i) {
            // For pen 1 at (216, 51), j = 0 and i = 0 give f = 1 - 0.61 * 0.6 = 0.634, turning
            // Ground into rgb(127, 64, 32). From the fifth pixel of a run on, f is 0.39.
            const double f = i < 4 ? 1 - (1 - factors[j]) * fadeIn[i] : factors[j];
            const QRgb w = tab.workImage().pixel(x, y);
            expected.setPixel(x, y, qRgb(int(qRed(w) * f), int(qGreen(w) * f), int(qBlue(w) * f)));
        };
        // Column R + k + 5 + j runs from row T - pen + 2 down to B + k + 4 + j. That meets row B +
        // k + 5 + j, which ends at that column, so the corner pixels are shaded once.
        for (int j = 0; j < 4; ++j)
            for (int y = T - pen + 2; y <= B + k + 4 + j; ++y)
                shade(R + k + 5 + j, y, j, y - (T - pen + 2));
        for (int j = 0; j < 4; ++j)
            for (int x = L - pen + 2; x <= R + k + 5 + j; ++x)
                shade(x, B + k + 5 + j, j, x - (L - pen + 2));
        return expected;
    }

    // Every pass reads the unchanged work picture, so a second pass writes the same values as the
    // first.
    QImage paintShadow(int times) {
        QImage image = tab.workImage().copy();
        DrawState drawState = tab.displayState();
        Canvas canvas(image, drawState);
        for (int i = 0; i < times; ++i)
            tab.comment(0).drawShadow(canvas, tab.workImage());
        return image;
    }

    // The box moved to (60, 50) with its tip on the corner and the shadow switched on.
    static CommentRecord shadowed(int pen) {
        CommentRecord fields = box(pen);
        fields.BoxLeft = fields.TipX = 60;
        fields.BoxTop = fields.TipY = 50;
        fields.CommentShadow = 0;
        return fields;
    }
};

TEST_P(CommentShadow, DarkensTheWorkPictureRightOfAndBelowTheBox) {
    const int pen = GetParam();
    tab.appendComment(shadowed(pen));
    EXPECT_EQ(paintShadow(1), expectedShadow(pen));
    EXPECT_EQ(paintShadow(2), expectedShadow(pen)) << "painted twice, nothing darkens twice";
}

// The pens give k = 1, 2, 3 and 6.
INSTANTIATE_TEST_SUITE_P(Pens, CommentShadow, ::testing::Values(1, 2, 3, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Pen" + std::to_string(info.param);
                         });

// The same worked out by hand for pen 1: R + k + 5 = 216, B + k + 5 = 156,
// the runs start at row 51 and column 61.
TEST_F(CommentPaint, ShadowPixelsForPenOne) {
    CommentRecord fields = box();
    fields.BoxLeft = fields.TipX = 60;
    fields.BoxTop = fields.TipY = 50;
    fields.CommentShadow = 0;
    tab.appendComment(fields);
    QImage image = tab.workImage().copy();
    {
        DrawState drawState = tab.displayState();
        Canvas canvas(image, drawState);
        tab.comment(0).drawShadow(canvas, tab.workImage());
    }
    const QRgb ground = Ground & 0xFFFFFF;
    // The ground pixels mark where each run begins and ends: row 50 lies above the column run and
    // column 60 left of the row run, while column 220 and row 160 lie past the fourth column and
    // row.
    const struct {
        int x, y;
        QRgb colour;
    } pixels[] = {
        {216, 50, ground},
        {216, 51, rgb(127, 64, 32)},
        {216, 52, rgb(115, 57, 29)},
        {216, 55, rgb(78, 39, 19)},
        {216, 155, rgb(78, 39, 19)},
        {217, 100, rgb(116, 58, 29)},
        {218, 100, rgb(150, 75, 38)},
        {219, 158, rgb(180, 90, 45)},
        {219, 159, rgb(180, 90, 45)},
        {61, 159, rgb(188, 94, 47)},
        {60, 159, ground},
        {220, 159, ground},
        {220, 100, ground},
        {100, 160, ground},
        {100, 155, ground},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(at(image, p.x, p.y), p.colour);
    }
}

// Comment 0 has its shadow switched off. Comment 1 is linked, so its shadow, box, fitted box and
// highlight all paint nothing, even though its own shadow is switched on.
TEST_F(CommentPaint, NoShadowWhenDisabledAndNoBoxOrShadowForLinkedComments) {
    CommentRecord fields = box();
    fields.CommentShadow = 1;
    tab.appendComment(fields);
    CommentRecord linked = box();
    linked.CommentShadow = 0;
    linked.LinkedTo = 0;
    linked.TipX = 350;
    linked.TipY = 250;
    tab.appendComment(linked);

    QImage image = tab.workImage().copy();
    {
        DrawState drawState = tab.displayState();
        Canvas canvas(image, drawState);
        tab.comment(0).drawShadow(canvas, tab.workImage());
        tab.comment(1).drawShadow(canvas, tab.workImage());
        tab.comment(1).drawComment(canvas, tab);
        tab.comment(1).drawComment(canvas, tab, true);
        tab.comment(1).drawHighlighted(canvas, tab);
    }
    // None of the five calls may change a single pixel.
    EXPECT_EQ(image, tab.workImage());
    {
        DrawState drawState = tab.displayState();
        Canvas canvas(image, drawState);
        // drawLink is the one call that paints a linked comment: its arrow to the tip at (350,
        // 250).
        tab.comment(1).drawLink(canvas);
    }
    EXPECT_NE(image, tab.workImage()) << "its arrow is painted";
}

// All shadows, then all lines, then all boxes: an earlier box covers the
// shadow and the line of a later comment.
TEST_F(CommentPaint, RedrawPaintsShadowsThenLinesThenBoxes) {
    CommentRecord lower = box();
    lower.BoxLeft = lower.TipX = 20;
    lower.BoxTop = lower.TipY = 60;
    tab.appendComment(lower); // box 20..170 x 60..160, header bar from row 57
    CommentRecord upper = box();
    upper.BoxLeft = 30;
    upper.BoxTop = 20;
    upper.BoxWidth = 100;
    upper.BoxHeight = 30;
    upper.CommentShadow = 0; // rows 56..59 from column 31, columns 136..139
    upper.TipX = 30;
    upper.TipY = 290; // the line goes straight down column 30
    upper.LineColor = 0xFF0000;
    tab.appendComment(upper);
    tab.redrawComments();
    // A reference into the AnnotatedImage, read after the one redraw.
    const QImage& image = tab.displayImage();

    EXPECT_EQ(at(image, 100, 58), Title) << "the header bar over the shadow";
    EXPECT_EQ(at(image, 100, 56), Bevel[3]) << "the frame over the shadow";
    // Column 137 is the second shadow column of upper (j = 1), well past the fade-in, so f = 0.58
    // turns Ground into rgb(116, 58, 29).
    EXPECT_EQ(at(image, 137, 40), rgb(116, 58, 29)) << "the shadow beside the box";
    EXPECT_EQ(at(image, 30, 100), Body) << "the body over the line";
    // LineColor 0xFF0000 shows as blue, by the byte order of Colour.
    EXPECT_EQ(at(image, 30, 200), rgb(0, 0, 255)) << "the line below the box";
}

} // namespace
