/*
 * Checks the undo history of an annotated picture against snapshots. Each parameterised sequence
 * of user actions is recorded step by step, and the displayed pixels and comment records are
 * captured after each step. Undo back to the start and redo to the end must then reproduce every
 * snapshot. The Edit helper drives actions through DrawingInteraction mouse events or direct
 * AnnotatedImage calls, each wrapped in history().record so that one action becomes one step.
 * Smaller tests cover which steps keep pixel data, dropped and nested steps, crops, drawing
 * preferences, and the block averaging and block size of Redaction.
 */
#include "TestImages.h"
#include "document/AnnotatedImage.h"
#include "document/Comment.h"
#include "document/CommentLook.h"
#include "document/DrawingInteraction.h"
#include "document/Redaction.h"

#include "TestComments.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Undo and redo of the edits of a picture: every step taken back shows the
// very pixels and comments of the state before it, every step done again
// those after it.

namespace {

// Builds a comment with a fixed 150 by 70 box and pen 2 at the given box corner and arrow tip;
// when linkedTo is 0 or more, the text argument is ignored and the record gets the link text for
// that master instead.
CommentRecord record(QPoint corner, QPoint tip, const QString& text, int linkedTo = -1) {
    CommentRecord r;
    r.BoxLeft = corner.x();
    r.BoxTop = corner.y();
    r.TipX = tip.x();
    r.TipY = tip.y();
    r.BoxWidth = 150;
    r.BoxHeight = 70;
    r.PenWidth = 2;
    r.FontName = r.TitleFontName = TestFont;
    r.TimeStamp = QStringLiteral("12:00");
    r.LinkedTo = linkedTo;
    r.Text = linkedTo >= 0 ? Comment::linkText(linkedTo) : text;
    return r;
}

// A user action on the picture, made as the mouse or a command makes it.
struct Edit {
    AnnotatedImage& tab;
    DrawingInteraction& mouse;
    const CommentLook& look;

    // Presses at from, moves in four equal quarters and releases at to, so the interaction sees a
    // real drag; e.g. from (250, 260) to (230, 200) it moves through (245, 245), (240, 230), (235,
    // 215) and (230, 200), and the release stamps 12:01, distinct from the 12:00 of the loaded
    // records.
    void drag(QPoint from, QPoint to) {
        mouse.press(tab, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            mouse.move(tab, from + (to - from) * step / 4);
        mouse.release(tab, to, Qt::LeftButton, look, QStringLiteral("12:01"));
    }
    // Points of comment `i`: on its header, and on its arrowhead.
    QPoint header(int i) const {
        const Comment& c = tab.comment(i);
        return {c.BoxLeft + 30, c.BoxTop + 3};
    }
    QPoint arrow(int i) const {
        const Comment& c = tab.comment(i);
        // A point 40% of the way from the tip to the middle of the arrowhead's base lies inside
        // the arrowhead triangle, so pressing there lands on the arrow rather than on the box.
        const QPointF tip(c.TipX, c.TipY), base = (c.arrowPoint1() + c.arrowPoint2()) / 2.0;
        return (tip + (base - tip) * 0.4).toPoint();
    }
    // Sets the box size directly instead of by dragging, and calls updateGeometry after the size
    // change so derived geometry is brought up to date before the comments are redrawn.
    void resize(int i, QSize size) {
        Comment& c = tab.comment(i);
        c.BoxWidth = size.width();
        c.BoxHeight = size.height();
        c.updateGeometry();
        tab.redrawComments();
    }
    void retext(int i, const QString& text) {
        tab.comment(i).Text = text;
        tab.redrawComments();
    }
    // Changes line colour, background, pen width and bevel on a copy of the comment's own record,
    // so every other field stays as it was, then applies the whole record with Propagate::Always.
    void restyle(int i) {
        CommentRecord fields = tab.comment(i).record();
        fields.LineColor = 0x0000C0;
        fields.FontBackgroundColor = 0xE0FFE0;
        fields.PenWidth = 4;
        fields.CommentBevel = 1;
        tab.setProperties(i, fields, Comment::Propagate::Always);
        tab.redrawComments();
    }
};

struct Action {
    const char* what;
    std::function<void(Edit&)> make;
};

struct Sequence {
    const char* name;
    std::vector<Action> actions;
};

// Lets gtest print a sequence by its name instead of dumping its bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

// Two masters and a comment linked to the first, on a picture where every
// pixel differs from its neighbours.
void loadStart(AnnotatedImage& tab, const CommentLook& look) {
    tab.setDrawingDefaults(look);
    // Comment 2 shares comment 0's box corner and is linked to it, so index 0 is a master with one
    // linked comment and index 1 stands alone.
    tab.loadPicture(patterned(420, 320),
                    {record({150, 100}, {60, 250}, QStringLiteral("first\r\nsecond line")),
                     record({20, 20}, {330, 290}, QStringLiteral("other")),
                     record({150, 100}, {380, 40}, {}, 0)});
}

// Each action must become one undo step named by its what string, which the test compares with the
// stack's undo text; indices refer to comments as they stand after earlier actions, so the first
// New Comment adds index 3, which Link Comment then targets.
const std::vector<Sequence> sequences = {
    {"CreateLinkMoveResizeRetextRestyle",
     {{"New Comment",
       [](Edit& e) {
           e.drag({250, 260}, {230, 200});
       }},
      {"Link Comment",
       [](Edit& e) {
           e.drag({5, 310}, e.header(3) + QPoint(10, 20));
       }},
      {"Move Comment", [](Edit& e) { e.drag(e.header(0), e.header(0) + QPoint(40, 30)); }},
      {"Move Arrow",
       [](Edit& e) {
           e.drag(e.arrow(2), {400, 120});
       }},
      {"Resize Comment",
       [](Edit& e) {
           e.resize(0, {200, 90});
       }},
      {"Edit Comment Text", [](Edit& e) { e.retext(1, QStringLiteral("new words")); }},
      {"Comment Properties", [](Edit& e) { e.restyle(0); }}}},
    {"DeleteMasterThenGroupThenClear",
     {{"Delete Comment",
       [](Edit& e) {
           // Promotion and deletion run inside one action, so they form a single Delete Comment
           // step that undo must take back together.
           e.tab.promoteFirstLinked(0);
           e.tab.deleteComment(0);
       }},
      {"New Comment",
       [](Edit& e) {
           e.drag({300, 300}, {250, 150});
       }},
      {"Delete Comment", [](Edit& e) { e.tab.deleteGroup(0); }},
      {"Clear Comments", [](Edit& e) { e.tab.clearComments(e.look); }}}},
    {"CropMoveUncropRedact",
     {{"Crop", [](Edit& e) { e.tab.crop(QRect(100, 60, 260, 220)); }},
      {"Move Comment", [](Edit& e) { e.drag(e.header(0), e.header(0) + QPoint(-20, 40)); }},
      {"Redact", [](Edit& e) { e.tab.redact(QRect(10, 150, 90, 50)); }},
      {"Uncrop", [](Edit& e) { e.tab.undoCrop(); }},
      {"Redact", [](Edit& e) { e.tab.redact(QRect(0, 0, 60, 300)); }},
      {"Delete Comment", [](Edit& e) { e.tab.deleteComment(1); }}}},
};

class EditSequence : public ::testing::TestWithParam<Sequence> {
protected:
    void SetUp() override {
        look.fontName = look.titleFontName = TestFont;
        look.penWidth = 2;
        look.shadow = true; // shadows shade the work picture: a redaction shows in them
        loadStart(tab, look);
    }

    struct Seen {
        QImage display;
        QList<CommentRecord> comments;
    };
    // copy() takes a deep copy of the display image, so later painting into the tab cannot change
    // a stored snapshot.
    Seen seen() const { return {tab.displayImage().copy(), tab.commentRecords()}; }

    // Compares records first, then asserts equal size so the pixel loop never reads past either
    // image, and counts differing pixels instead of asserting each one, so a mismatch gives one
    // failure carrying the count.
    void expectShows(const Seen& expected, const std::string& when) {
        EXPECT_EQ(tab.commentRecords(), expected.comments) << when;
        ASSERT_EQ(tab.displayImage().size(), expected.display.size()) << when;
        int differing = 0;
        for (int y = 0; y < expected.display.height(); ++y)
            for (int x = 0; x < expected.display.width(); ++x)
                differing += at(tab.displayImage(), x, y) != at(expected.display, x, y);
        EXPECT_EQ(differing, 0) << when;
    }

    CommentLook look;
    AnnotatedImage tab;
    DrawingInteraction mouse;
};

TEST_P(EditSequence, UndoToTheStartAndRedoToTheEndShowEveryStateAgain) {
    Edit edit{tab, mouse, look};
    // states[0] is the loaded start and states[k] the result of action k, so undo of action k must
    // show states[k - 1] and redo of it states[k].
    std::vector<Seen> states{seen()};
    for (const Action& action : GetParam().actions) {
        // record returns false when the action changed nothing, which would leave no step to undo.
        EXPECT_TRUE(tab.history().record(QLatin1String(action.what), [&] { action.make(edit); }))
            << action.what << " changed nothing";
        // What the page shows of that state once it is painted again: a
        // drag's clipped repaints may leave a pixel where a line crosses
        // their edge, which no repaint of the whole picture has.
        tab.redrawComments();
        states.push_back(seen());
    }
    const auto& actions = GetParam().actions;
    // No action may be merged with another or split into several steps.
    ASSERT_EQ(tab.history().stack().count(), int(actions.size())) << "one step per action";

    for (size_t i = actions.size(); i > 0; --i) {
        // Before each undo, the top step's undo text must be the name of the action about to be
        // taken back.
        EXPECT_EQ(tab.history().stack().undoText(), QLatin1String(actions[i - 1].what));
        tab.history().undo();
        expectShows(states[i - 1], std::string("undo of ") + actions[i - 1].what);
    }
    // After as many undos as there were actions, the history must be at its start.
    EXPECT_FALSE(tab.history().canUndo());
    for (size_t i = 0; i < actions.size(); ++i) {
        tab.history().redo();
        expectShows(states[i + 1], std::string("redo of ") + actions[i].what);
    }
    expectDisplayAsRedrawn(tab);
}

INSTANTIATE_TEST_SUITE_P(History, EditSequence, ::testing::ValuesIn(sequences),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the test font is set: no shadows and the default pen, unlike the sequence fixture.
class History : public ::testing::Test {
protected:
    void SetUp() override {
        look.fontName = look.titleFontName = TestFont;
        loadStart(tab, look);
    }
    CommentLook look;
    AnnotatedImage tab;
};

TEST_F(History, CommentStepsKeepNoPixelsCropAndRedactionStepsDo) {
    // Thirty moves of comment 1 alternate 3 left and 3 right while going 1 down each, ending at
    // the same x but 30 pixels lower, each as its own step.
    for (int i = 0; i < 30; ++i)
        tab.history().record(QStringLiteral("Move Comment"),
                             [&] { moveBoxStep(tab, 1, QPoint(i % 2 ? 3 : -3, 1)); });
    EXPECT_EQ(tab.history().stack().count(), 30);
    EXPECT_EQ(tab.history().pictureBytes(), 0) << "the steps share the tab's one picture";

    tab.history().record(QStringLiteral("Crop"), [&] { tab.crop(QRect(0, 0, 200, 200)); });
    EXPECT_EQ(tab.history().pictureBytes(), 0) << "the uncropped picture is the original still";
    // The expected bytes are 4 per pixel for the 420 by 320 original plus the 200 by 200 cropped
    // work picture: (134400 + 40000) * 4 = 697600.
    tab.history().record(QStringLiteral("Redact"), [&] { tab.redact(QRect(0, 0, 50, 50)); });
    // The unredacted original and work picture, for Undo.
    EXPECT_EQ(tab.history().pictureBytes(), qint64(420 * 320 + 200 * 200) * 4);
}

// The crop rectangle lies wholly outside the 420 by 320 picture, so the crop changes nothing and
// record must report false without adding a step.
TEST_F(History, AStepThatChangesNothingIsDroppedAndNestedStepsAreOne) {
    EXPECT_FALSE(
        tab.history().record(QStringLiteral("Crop"), [&] { tab.crop(QRect(900, 900, 9, 9)); }));
    // begin opens an outer step; the inner record joins it instead of making its own, and the
    // later deleteComment(1), made outside any record, also lands in it once commit closes it.
    tab.history().begin();
    tab.history().record(QStringLiteral("inner"), [&] { tab.deleteComment(2); });
    EXPECT_TRUE(tab.history().isOpen());
    tab.history().undo(); // half an action is not taken back
    // Three comments less the one deleted inside the open step: the undo was ignored.
    EXPECT_EQ(tab.count(), 2);
    tab.deleteComment(1);
    EXPECT_TRUE(tab.history().commit(QStringLiteral("Delete Comment")));
    EXPECT_EQ(tab.history().stack().count(), 1);
    // One undo restores both deletions at once, back to three comments.
    tab.history().undo();
    EXPECT_EQ(tab.count(), 3);
}

TEST_F(History, UndoOfACropPutsBackCommentsTheCropLeftOutside) {
    const QList<CommentRecord> before = tab.commentRecords();
    // A 100 by 100 crop at (200, 200) leaves several boxes outside; after undoing both steps, the
    // records must equal those taken before, field for field.
    tab.history().record(QStringLiteral("Crop"), [&] { tab.crop(QRect(200, 200, 100, 100)); });
    tab.history().record(QStringLiteral("Delete Comment"), [&] { tab.deleteComment(1); });
    tab.history().undo();
    tab.history().undo();
    EXPECT_EQ(tab.commentRecords(), before)
        << "boxes outside the cropped picture are not pulled inside on the way back";
}

TEST_F(History, UndoLeavesTheDrawingPreferencesAsTheyAreNow) {
    tab.history().record(QStringLiteral("Delete Comment"), [&] { tab.deleteComment(1); });
    look.penWidth = 6;
    look.lineColour = 0x123456;
    tab.setDrawingDefaults(look);
    // Captured after the new defaults; undo and redo of the earlier step must keep this pen width
    // rather than bring back the one in force when the step was recorded.
    const DrawState chosen = tab.displayState();
    tab.history().undo();
    EXPECT_EQ(tab.displayState().PenWidth, chosen.PenWidth) << "the hit margins of the new pen";
    tab.history().redo();
    EXPECT_EQ(tab.displayState().PenWidth, chosen.PenWidth);
}

// The mean of every block of a redacted area, on the grid through its corner.
TEST(Redaction, EveryBlockIsTheMeanOfItsPixelsOnAGridThroughTheAreaCorner) {
    QImage picture = patterned(100, 60);
    const QImage original = picture.copy();
    const QRect area(10, 5, 30, 20); // blocks of 12: 12 + 12 + 6 wide, 12 + 8 high
    // The grid starts at the area's top-left, with blocks of 12.
    Redaction::pixelate(picture, area, area.topLeft(), 12);
    // The first full block, the 6-wide last block of the top row and the 12 by 8 middle block of
    // the bottom row cover each kind of clipping at the area's edges.
    for (const QRect& block : {QRect(10, 5, 12, 12), QRect(34, 5, 6, 12), QRect(22, 17, 12, 8)}) {
        int sum[3] = {};
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x) {
                const QRgb p = original.pixel(x, y);
                sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
            }
        const int n = block.width() * block.height();
        // Each channel mean is rounded half up by adding n / 2 before dividing; for n = 144, a sum
        // of 72 gives 1 instead of 0.
        const QRgb mean = rgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n);
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                ASSERT_EQ(at(picture, x, y), mean) << x << "," << y;
    }
    // Only the full-height strips left and right of the area are compared: columns 0 to 9 and 40
    // to 99.
    EXPECT_EQ(picture.copy(0, 0, 10, 60), original.copy(0, 0, 10, 60)) << "outside untouched";
    EXPECT_EQ(picture.copy(40, 0, 60, 60), original.copy(40, 0, 60, 60));
}

TEST(Redaction, BlocksAreAtLeastTwelvePixelsAndGrowWithTheArea) {
    EXPECT_EQ(Redaction::blockSize({5, 5}), 12);
    EXPECT_EQ(Redaction::blockSize({400, 30}), 12);
    EXPECT_EQ(Redaction::blockSize({400, 100}), 25) << "a line of large text";
    EXPECT_EQ(Redaction::blockSize({2000, 2000}), 64);
}

TEST_F(History, RedactionAfterACropReachesTheOriginalSoUncropKeepsIt) {
    // Redaction coordinates are in the cropped picture, so (10, 10) there is (60, 50) in the
    // original, and 48 pixels make four blocks of 12 each way.
    tab.crop(QRect(50, 40, 300, 200));
    tab.redact(QRect(10, 10, 48, 48));
    tab.undoCrop();
    const QImage clean = patterned(420, 320);
    // Blocks of 12 from (60, 50) in the original: each one colour, unlike before.
    for (int by = 50; by < 98; by += 12)
        for (int bx = 60; bx < 108; bx += 12) {
            // Opposite corners of each block must match in the redacted picture while they differ
            // in the clean one, so the match can only come from averaging.
            const QRgb first = at(tab.workImage(), bx, by);
            EXPECT_EQ(at(tab.workImage(), bx + 11, by + 11), first) << bx << "," << by;
            EXPECT_NE(at(clean, bx + 11, by + 11), at(clean, bx, by));
        }
    // (59, 49) is one diagonal step outside the redacted area's corner in the original.
    EXPECT_EQ(at(tab.workImage(), 59, 49), at(clean, 59, 49)) << "nothing outside the area";
}

} // namespace
