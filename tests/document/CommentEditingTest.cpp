/*
 * Exercises how AnnotatedImage keeps its comment list when comments are deleted singly, by group
 * or after promoting a linked comment, when all are cleared, and when the list is written out as
 * records or a document file and read back. The CommentEditing fixture gives each test a plain
 * 420x320 picture and a build helper that appends masters and linked comments from a list of link
 * indexes and then redraws once. The deletion tests recognise surviving comments by their tips,
 * which build derives from the original index. They then check link indexes, texts, 1-based
 * numbers and that the display equals a fresh redraw.
 */
#include "document/AnnotatedImage.h"
#include "document/Comment.h"
#include "document/CommentLook.h"
#include "document/ImageFiles.h"

#include "DocumentTestData.h"
#include "TestComments.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

// Deleting comments and groups of linked comments, and keeping comments
// through the document records and files.

namespace {

class CommentEditing : public ::testing::Test {
protected:
    // The grid boxes build makes reach at most 370 across and 280 down, well inside 420x320, so
    // masters keep the corners build gives them.
    void SetUp() override { setPicture(tab, 420, 320); }

    // Static so the round-trip test can give a second AnnotatedImage the same picture and compare
    // displays pixel for pixel.
    static void setPicture(AnnotatedImage& target, int width, int height) {
        setPlainPicture(target, width, height, qRgb(201, 101, 51));
    }

    // Masters in a grid of 2 x 3 cells; linked comments share the box of
    // their master and point somewhere of their own.
    void build(const std::vector<int>& links) {
        for (int i = 0; i < int(links.size()); ++i) {
            CommentRecord r;
            r.FontName = r.TitleFontName = TestFont;
            // Distinct stamps let records from different comments never compare equal by accident.
            r.TimeStamp = QStringLiteral("t%1").arg(i);
            // The tip depends only on the index, so tipOf can recognise a comment after
            // renumbering: index 3 points at (121, 277).
            r.TipX = 10 + 37 * i;
            r.TipY = 310 - 11 * i;
            if (links[size_t(i)] < 0) {
                // Column from i % 2, row from i / 2 wrapping after three rows; index 3 gets the
                // corner (220, 120).
                r.BoxLeft = 20 + (i % 2) * 200;
                r.BoxTop = 20 + (i / 2 % 3) * 100;
                r.BoxWidth = 150;
                r.BoxHeight = 60;
                // Pen 1 to 3, bevel on odd indexes and shadow on every third index vary the look
                // between masters.
                r.PenWidth = 1 + i % 3;
                r.CommentBevel = i % 2;
                r.CommentShadow = i % 3 == 2 ? 1 : 0;
                r.Text = QStringLiteral("M%1").arg(i);
            } else {
                tab.comment(links[size_t(i)]).copyBoxAndLookTo(r);
                r.LinkedTo = links[size_t(i)];
                r.Text = Comment::linkText(r.LinkedTo);
                // The deletion cases expect 220 to survive where a link was left as it was, and 0
                // where the link was rewritten.
                r.BoxWidth = 220; // as a drop makes it
            }
            tab.appendComment(r);
        }
        // One redraw after all appends, so the display starts out matching the comment list.
        tab.redrawComments();
    }

    // LinkedTo per position, -1 for masters, in current order.
    std::vector<int> links() const {
        std::vector<int> out;
        for (const auto& c : tab.comments())
            out.push_back(c->LinkedTo);
        return out;
    }

    // The tips identify the comments: they never change here.
    std::vector<QPoint> tips() const {
        std::vector<QPoint> out;
        for (const auto& c : tab.comments())
            out.push_back({c->TipX, c->TipY});
        return out;
    }
    // Same formula as build, giving the tip a comment had at its original index.
    static QPoint tipOf(int original) { return {10 + 37 * original, 310 - 11 * original}; }

    void expectNumberedByPosition() const {
        for (int i = 0; i < tab.count(); ++i)
            EXPECT_EQ(tab.comment(i).number(), i + 1) << "comment " << i;
    }

    // The :: prefix reaches the free helper from TestComments.h, which this member of the same
    // name would otherwise hide.
    void expectDisplayAsRedrawn() { ::expectDisplayAsRedrawn(tab); }

    AnnotatedImage tab;
};

// links feeds build and index is the comment deleted; the other lists describe the survivors in
// their new order.
struct DeleteCase {
    const char* name;
    std::vector<int> links;
    int index;
    std::vector<int> originals; // which comments remain, in order
    std::vector<int> expectedLinks;
    std::vector<QString> texts;
    std::vector<int> widths;
};

TEST_F(CommentEditing, DeletingRenumbersAndRetargetsTheLinksAfterIt) {
    // In the first case deleting index 1 moves the old fourth comment to index 2 and its master
    // from 2 to 1, so its link becomes 1, its text names Comment 2 and its width drops from 220 to
    // 0; in the third, the link to 0 lies before the deletion and keeps 220.
    const DeleteCase cases[] = {
        {"second of four, the fourth linked to the third",
         {-1, -1, -1, 2},
         1,
         {0, 2, 3},
         {-1, -1, 1},
         {"M0", "M2", "[Linked to Comment 2]"},
         {150, 150, 0}},
        {"first, two linked to the second",
         {-1, -1, 1, 1},
         0,
         {1, 2, 3},
         {-1, 0, 0},
         {"M1", "[Linked to Comment 1]", "[Linked to Comment 1]"},
         {150, 0, 0}},
        {"a link to an earlier master stays as it is",
         {-1, -1, 0, -1, 3},
         1,
         {0, 2, 3, 4},
         {-1, 0, -1, 2},
         {"M0", "[Linked to Comment 1]", "M3", "[Linked to Comment 3]"},
         {150, 220, 150, 0}},
        {"the last",
         {-1, 0, -1, 2},
         3,
         {0, 1, 2},
         {-1, 0, -1},
         {"M0", "[Linked to Comment 1]", "M2"},
         {150, 220, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties tab between cases while keeping the picture, so each case builds from nothing.
        tab.loadComments({});
        build(c.links);
        tab.deleteComment(c.index);

        std::vector<QPoint> expectedTips;
        for (const int original : c.originals)
            expectedTips.push_back(tipOf(original));
        EXPECT_EQ(tips(), expectedTips);
        EXPECT_EQ(links(), c.expectedLinks);
        for (int i = 0; i < tab.count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tab.comment(i).Text, c.texts[size_t(i)]);
            EXPECT_EQ(tab.comment(i).BoxWidth, c.widths[size_t(i)]);
        }
        expectNumberedByPosition();
        expectDisplayAsRedrawn();
    }
}

// "Delete the master, keep the linked ones": the first linked comment takes
// the master's text and box and the others point from its box.
TEST_F(CommentEditing, PromotedLinkedCommentTakesOverTheGroup) {
    // Master 0 has three linked comments; a second group, master 4 with comment 5, follows it.
    build({-1, 0, 0, 0, -1, 4});
    // Giving the master a distinct text and a height of 90 lets the heir be seen taking them over.
    CommentRecord master = tab.comment(0).record();
    master.Text = QStringLiteral("master text");
    master.BoxHeight = 90;
    tab.setProperties(0, master);
    tab.redrawComments();

    // The expectations are checked only after both calls: five comments remain, the originals 1 to
    // 5.
    tab.promoteFirstLinked(0);
    tab.deleteComment(0);

    EXPECT_EQ(tips(), (std::vector<QPoint>{tipOf(1), tipOf(2), tipOf(3), tipOf(4), tipOf(5)}));
    EXPECT_EQ(links(), (std::vector<int>{-1, 0, 0, -1, 3}));
    const Comment& heir = tab.comment(0);
    EXPECT_EQ(heir.Text, QStringLiteral("master text"));
    // The heir has the master's 150 width, not the 220 it was built with.
    EXPECT_EQ(QSize(heir.BoxWidth, heir.BoxHeight), QSize(150, 90));
    EXPECT_EQ(QPoint(heir.BoxLeft, heir.BoxTop), QPoint(master.BoxLeft, master.BoxTop));
    for (const int i : {1, 2}) {
        EXPECT_EQ(tab.comment(i).Text, QStringLiteral("[Linked to Comment 1]"));
        EXPECT_EQ(tab.comment(i).BoxWidth, 0);
    }
    // The second group moves down one place, so its link drops from 4 to 3 and its text follows.
    EXPECT_EQ(tab.comment(3).Text, QStringLiteral("M4"));
    EXPECT_EQ(tab.comment(4).Text, QStringLiteral("[Linked to Comment 4]"));
    expectNumberedByPosition();
    expectDisplayAsRedrawn();
}

// "Delete the master and the linked ones": exactly that group goes; another
// group after it keeps its arrows, pointing at its moved master.
TEST_F(CommentEditing, DeletingAGroupKeepsTheOtherGroups) {
    // The group of master 0 is 0, 1 and 4; master 2 has 3 and 7, master 5 has 6.
    build({-1, 0, -1, 2, 0, -1, 5, 2});
    // Three comments go, so five remain and the links to 2 and 5 become links to 0 and 2.
    tab.deleteGroup(0);

    EXPECT_EQ(tips(), (std::vector<QPoint>{tipOf(2), tipOf(3), tipOf(5), tipOf(6), tipOf(7)}));
    EXPECT_EQ(links(), (std::vector<int>{-1, 0, -1, 2, 0}));
    EXPECT_EQ(tab.comment(1).Text, QStringLiteral("[Linked to Comment 1]"));
    EXPECT_EQ(tab.comment(3).Text, QStringLiteral("[Linked to Comment 3]"));
    EXPECT_EQ(tab.comment(4).Text, QStringLiteral("[Linked to Comment 1]"));
    // Each surviving linked comment still shares the corner of the master it now points at.
    for (const int i : {1, 3, 4})
        EXPECT_EQ(QPoint(tab.comment(i).BoxLeft, tab.comment(i).BoxTop),
                  QPoint(tab.comment(tab.comment(i).LinkedTo).BoxLeft,
                         tab.comment(tab.comment(i).LinkedTo).BoxTop));
    expectNumberedByPosition();
    expectDisplayAsRedrawn();
}

TEST_F(CommentEditing, ClearingShowsTheWorkPictureAndResetsTheDrawingState) {
    build({-1, 0, -1});
    CommentLook look;
    look.penWidth = 4;
    look.lineColour = 0x123456;
    look.fontName = TestFont;
    // The look's pen width and colour are expected in the display state afterwards.
    tab.clearComments(look);
    EXPECT_EQ(tab.count(), 0);
    // With no comments left nothing is painted over the work picture.
    EXPECT_EQ(tab.displayImage(), tab.workImage());
    EXPECT_EQ(tab.displayState().PenWidth, 4);
    EXPECT_EQ(tab.displayState().PenColor, Colour(0x123456));
}

// Comments of every kind: pens, bevels, shadows, wrapped text, a stamp, a
// tip left of the picture and linked comments.
std::vector<int> variedLinks() {
    return {-1, 0, -1, -1, 3, 0};
}

TEST_F(CommentEditing, RecordsRoundTripToTheSameCommentsAndPixels) {
    build(variedLinks());
    // Comment 2 is a master; its wrapped text and a tip left of the picture join the varied kinds.
    CommentRecord wrapped = tab.comment(2).record();
    wrapped.Text = QStringLiteral("a rather long text that wraps \r\r\nand a soft break");
    wrapped.TipX = -25;
    tab.setProperties(2, wrapped);
    tab.redrawComments();
    // Snapshot taken after the redraw, so it holds exactly what tab shows.
    const QList<CommentRecord> records = tab.commentRecords();

    AnnotatedImage loaded;
    // Same size and colour as the fixture picture, so the displays can be equal pixel for pixel.
    setPicture(loaded, 420, 320);
    loaded.loadComments(records);
    EXPECT_EQ(loaded.commentRecords(), records);
    for (int i = 0; i < loaded.count(); ++i)
        EXPECT_EQ(loaded.comment(i).number(), i + 1);
    loaded.redrawComments();
    EXPECT_EQ(loaded.displayImage(), tab.displayImage());
}

TEST_F(CommentEditing, DocumentFileKeepsTheComments) {
    build(variedLinks());
    const QList<CommentRecord> records = tab.commentRecords();
    // QTemporaryDir removes the folder and the saved file when it goes out of scope.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shot.pv"));
    // ASSERT ends the test here if saving fails, as nothing after it could pass.
    ASSERT_EQ(ImageFiles::saveImageFile(path, {tab.workImage(), tab.displayImage(), records}, 80),
              ImageFiles::SaveResult::Ok);

    QString error;
    const auto file = ImageFiles::loadImageFile(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->comments, records);
    // The picture is compared within a mean difference of 2.0 rather than exactly, so the stored
    // picture need not match bit for bit; the comment records must match exactly.
    EXPECT_LT(DocumentTestData::meanAbsoluteDifference(file->image, tab.workImage()), 2.0);

    // Painted over the loaded picture they look as the saved comments do.
    AnnotatedImage loaded, expected;
    // Both images get the loaded picture, so any difference in display can only come from the
    // comments.
    for (AnnotatedImage* target : {&loaded, &expected})
        target->setPictures(file->image);
    loaded.loadComments(file->comments);
    expected.loadComments(records);
    loaded.redrawComments();
    expected.redrawComments();
    EXPECT_EQ(loaded.displayImage(), expected.displayImage());
}

} // namespace
