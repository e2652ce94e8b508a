#include "TestImages.h"
#include "document/AnnotatedImage.h"
#include "document/Comment.h"
#include "document/ImageFiles.h"

#include "DocumentTestData.h"
#include "TestComments.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Cutting a picture down to a rectangle and going back to the original,
// with the comments keeping their place on the picture.

namespace {

class Crop : public ::testing::Test {
protected:
    void SetUp() override {
        original = patterned(400, 300);
        // A master with a shadow, a comment linked to it, and a second
        // master low on the left whose arrow points up to the top left
        // corner, with a text a crop can cut without cutting its line.
        CommentRecord a = record(60, 50, 300, 200);
        a.Text = QStringLiteral("Check this total\r\nagainst March");
        CommentRecord linked = record(60, 50, 350, 40);
        linked.LinkedTo = 0;
        linked.Text = Comment::linkText(0);
        CommentRecord b = record(40, 170, 10, 20);
        b.Text = QStringLiteral("Misaligned column headers");
        b.PenWidth = 3;
        b.CommentBevel = 1;
        b.FontBackgroundColor = ColourNone;
        tab.loadPicture(original, {a, linked, b});
        loaded = tab.commentRecords();
        shown = tab.displayImage().copy();
    }

    static CommentRecord record(int left, int top, int tipX, int tipY) {
        return linkedRecord(left, top, tipX, tipY, {160, 70}, 2);
    }

    // The loaded records with every tip and box corner moved by `delta`.
    QList<CommentRecord> loadedMovedBy(QPoint delta) const {
        QList<CommentRecord> moved = loaded;
        for (CommentRecord& r : moved) {
            r.TipX += delta.x();
            r.TipY += delta.y();
            r.BoxLeft += delta.x();
            r.BoxTop += delta.y();
        }
        return moved;
    }

    QImage original, shown;
    QList<CommentRecord> loaded;
    AnnotatedImage tab;
};

TEST_F(Crop, KeepsThePartOfThePictureInsideTheRectangleWithItsComments) {
    const struct {
        const char* name;
        QRect rect, expected; // expected null: nothing happens
    } cases[] = {
        {"inside", QRect(30, 20, 300, 250), QRect(30, 20, 300, 250)},
        {"beyond the top left", QRect(-20, -30, 100, 100), QRect(0, 0, 80, 70)},
        {"through a box but not its line", QRect(0, 0, 120, 300), QRect(0, 0, 120, 300)},
        {"beyond the bottom right", QRect(350, 250, 200, 200), QRect(350, 250, 50, 50)},
        {"around the whole picture", QRect(-5, -5, 500, 400), QRect(0, 0, 400, 300)},
        {"beside the picture", QRect(400, 0, 50, 50), QRect()},
        {"empty", QRect(10, 10, 0, 0), QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tab.loadPicture(original, loaded);
        EXPECT_EQ(tab.crop(c.rect), !c.expected.isNull());
        const QRect r = c.expected.isNull() ? original.rect() : c.expected;
        EXPECT_EQ(tab.workImage(), original.copy(r));
        EXPECT_EQ(tab.originalImage(), original);
        EXPECT_EQ(tab.cropOffset(), r.topLeft());
        EXPECT_EQ(tab.commentRecords(), loadedMovedBy(-r.topLeft()));
        EXPECT_EQ(tab.canUndoCrop(), r.size() != original.size());
        expectDisplayAsRedrawn(tab);
    }
}

TEST_F(Crop, UndoAfterTwoCropsGivesBackTheOriginalAndEveryComment) {
    EXPECT_FALSE(tab.canUndoCrop()) << "never cropped";
    ASSERT_TRUE(tab.crop(QRect(30, 20, 300, 250)));
    ASSERT_TRUE(tab.crop(QRect(50, 40, 200, 150)));
    EXPECT_EQ(tab.cropOffset(), QPoint(80, 60));
    EXPECT_EQ(tab.workImage().size(), QSize(200, 150));
    EXPECT_TRUE(tab.canUndoCrop());

    tab.undoCrop();
    EXPECT_EQ(tab.commentRecords(), loaded);
    EXPECT_EQ(tab.cropOffset(), QPoint(0, 0));
    EXPECT_EQ(tab.workImage(), original);
    EXPECT_EQ(tab.displayImage(), shown) << "the same pixels as before the crops";
    EXPECT_FALSE(tab.canUndoCrop()) << "after Undo crop";

    // Undo again changes nothing; a crop after the undo starts afresh.
    tab.undoCrop();
    EXPECT_EQ(tab.commentRecords(), loaded);
    ASSERT_TRUE(tab.crop(QRect(10, 10, 100, 100)));
    EXPECT_EQ(tab.cropOffset(), QPoint(10, 10));
}

TEST_F(Crop, CommentsCutAwayAreKeptAndSavedWithTheirCoordinates) {
    ASSERT_TRUE(tab.crop(QRect(250, 120, 150, 180)));
    ASSERT_EQ(tab.count(), 3);
    // The first box lies left of and above the new picture now.
    EXPECT_EQ(tab.comment(0).BoxLeft, 60 - 250);
    EXPECT_EQ(tab.comment(0).BoxTop, 50 - 120);
    EXPECT_EQ(tab.comment(1).BoxLeft, tab.comment(0).BoxLeft) << "the linked one follows";
    expectDisplayAsRedrawn(tab);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cropped.pv"));
    ASSERT_EQ(ImageFiles::saveImageFile(path, tab.picture(), 90), ImageFiles::SaveResult::Ok);
    const auto saved = ImageFiles::loadImageFile(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->image.size(), QSize(150, 180));
    EXPECT_EQ(saved->comments, loadedMovedBy(QPoint(-250, -120)));
}

} // namespace
