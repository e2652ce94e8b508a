/*
 * Drives Undo, Redo and redact mode on the real main window through MainWindowFixture, with the
 * mouse, the keys and the Edit menu's actions. Each picture tab keeps its own history, where a
 * drag, an editing session, a crop, an uncrop or a redaction is one named step. The texts of Undo
 * and Redo name the step each would take. The tests compare comment records and rendered pictures
 * around each step, and follow the modified flag back to the last save. RedactTest adds block
 * statistics over one fixed area to show that redaction replaces detail with flat block means, in
 * the tab and in every saved file.
 */
#include "Controls.h"
#include "MainWindowFixture.h"
#include "app/CropMode.h"
#include "app/MainCommands.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Undo and Redo of the Edit menu on the real window, and the redact mode:
// the mouse and the commands as a user drives them.

namespace {

class UndoCommandsTest : public MainWindowFixture {
protected:
    MainCommands& commands() const { return main->commands(); }
    QAction* undo() const { return commands().action(Command::Undo); }
    QAction* redo() const { return commands().action(Command::Redo); }
    // A point 30 right of and 3 below the box's top-left, on its title bar, where a drag moves the
    // box, as the move tests show.
    QPoint header(const Comment& c) const { return {c.BoxLeft + 30, c.BoxTop + 3}; }
    // Shortcuts go to the active window, so the window is made active before the keys are sent.
    void press(const QKeySequence& keys) {
        QApplication::setActiveWindow(main.get());
        QTest::keySequence(main.get(), keys);
    }
};

TEST_F(UndoCommandsTest, ADragIsOneStepNamedAfterItAndTheKeysTakeItBackAndDoItAgain) {
    EXPECT_FALSE(undo()->isEnabled()) << "no picture";
    ImageTab& tab = openPicture();
    EXPECT_FALSE(undo()->isEnabled());
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo"));
    annotate({40, 300}, {100, 100}, QStringLiteral("look here"));
    const QList<CommentRecord> placed = tab.commentRecords();
    // copy() takes a deep copy, so the snapshot stays as it was whatever the tab later does to its
    // image.
    const QImage shown = tab.displayImage().copy();

    drag(header(tab.comment(0)), header(tab.comment(0)) + QPoint(150, 60));
    const QList<CommentRecord> moved = tab.commentRecords();
    const QImage movedShown = tab.displayImage().copy();
    ASSERT_NE(moved, placed);
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Move Comment"));
    // Nothing has been undone yet, so there is nothing to redo.
    EXPECT_FALSE(redo()->isEnabled());

    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(tab.commentRecords(), placed) << "the whole drag, not its last mouse move";
    EXPECT_EQ(tab.displayImage(), shown);
    EXPECT_EQ(redo()->text(), QStringLiteral("Redo Move Comment"));
    // Both Ctrl+Shift+Z and Ctrl+Y redo; the undo() in between sets up the second check.
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(tab.commentRecords(), moved);
    undo()->trigger();
    press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(tab.commentRecords(), moved);
    EXPECT_EQ(tab.displayImage(), movedShown);
}

TEST_F(UndoCommandsTest, TypingInTheEditorIsOneStepPerEditingSession) {
    ImageTab& tab = openPicture();
    // A drag on bare picture makes a new comment, with its tip at the start and its box at the
    // end, and opens its editor.
    drag({40, 300}, {100, 100}); // a new comment opens the editor
    ASSERT_FALSE(control<QPlainTextEdit>(*main, "CommentMemo")->isHidden());
    QTest::keyClicks(control<QPlainTextEdit>(*main, "CommentMemo"),
                     QStringLiteral("several words"));
    // Ending the session records it: one step for all the keys typed.
    editing().endCommentEdit();
    EXPECT_EQ(tab.comment(0).Text, QStringLiteral("several words"));
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Edit Comment Text"));

    undo()->trigger();
    EXPECT_EQ(tab.comment(0).Text, QString()) << "every key of the session at once";
    // Two steps lie behind the typed comment: the new comment, then its text.
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo New Comment"));
    undo()->trigger();
    EXPECT_EQ(tab.count(), 0);
    EXPECT_FALSE(undo()->isEnabled());
    // With no comment left, the shown picture is the work picture again.
    EXPECT_EQ(tab.displayImage(), tab.workImage());
}

TEST_F(UndoCommandsTest, UndoWhileTypingEndsTheSessionAndTakesItBack) {
    ImageTab& tab = openPicture();
    annotate({40, 300}, {100, 100}, QStringLiteral("first"));
    editing().beginCommentEdit(0);
    ASSERT_FALSE(control<QPlainTextEdit>(*main, "CommentMemo")->isHidden());
    QTest::keyClicks(control<QPlainTextEdit>(*main, "CommentMemo"), QStringLiteral(" and more"));
    // Undo during a session first ends it, closing the editor, then takes back the typing, leaving
    // the text from before.
    undo()->trigger();
    EXPECT_TRUE(control<QPlainTextEdit>(*main, "CommentMemo")->isHidden());
    EXPECT_EQ(tab.comment(0).Text, QStringLiteral("first"));
}

TEST_F(UndoCommandsTest, ModifiedFollowsTheSavedState) {
    ImageTab& tab = openPicture();
    annotate({40, 300}, {100, 100}, QStringLiteral("saved"));
    // The prompter answers Save's file question with saved.pv, so the save goes through without a
    // dialog.
    prompter.answerFile(temp.filePath(QStringLiteral("saved.pv")));
    commands().action(Command::Save)->trigger();
    ASSERT_FALSE(tab.isModified());

    drag(header(tab.comment(0)), header(tab.comment(0)) + QPoint(50, 50));
    EXPECT_TRUE(tab.isModified());
    // Modified is false exactly at the step where the save happened, whichever way the history got
    // there.
    undo()->trigger();
    EXPECT_FALSE(tab.isModified()) << "back at what the file holds";
    undo()->trigger();
    EXPECT_TRUE(tab.isModified()) << "before the save";
    redo()->trigger();
    EXPECT_FALSE(tab.isModified());

    // A new step after the save, once taken back, returns to the saved step.
    drag(header(tab.comment(0)), header(tab.comment(0)) + QPoint(30, 0));
    undo()->trigger();
    EXPECT_FALSE(tab.isModified());
}

TEST_F(UndoCommandsTest, EachTabHasItsOwnHistoryAndTheEmailPageNone) {
    ImageTab& first = openPicture();
    annotate({40, 300}, {100, 100}, QStringLiteral("one"));
    ImageTab& second = openPicture(300, 200);
    EXPECT_FALSE(undo()->isEnabled()) << "the new tab has nothing to undo";
    // In imagePages, index 1 shows the first picture's history and index 0 a page with none.
    control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(1);
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Edit Comment Text"));
    control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(0);
    EXPECT_FALSE(undo()->isEnabled());
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo"));
    // Undo on the page without history leaves both pictures' comments as they were.
    undo()->trigger();
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(second.count(), 0);
}

TEST_F(UndoCommandsTest, CropAndUndoCropAreStepsToo) {
    ImageTab& tab = openPicture(300, 200);
    const QImage whole = tab.displayImage().copy();
    // In crop mode a drag from (40, 30) to (140, 90) marks 100 by 60, and Crop2 applies it.
    commands().action(Command::Crop)->trigger();
    drag({40, 30}, {140, 90});
    control<QAction>(*main, "Crop2")->trigger();
    ASSERT_EQ(tab.workImage().size(), QSize(100, 60));
    // The uncrop is a step of its own, so the first Undo brings the crop back and the second the
    // whole, unmodified picture.
    control<QAction>(*main, "Undocrop1")->trigger();
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Uncrop"));
    undo()->trigger();
    EXPECT_EQ(tab.displayImage().size(), QSize(100, 60));
    EXPECT_EQ(view()->size(), QSize(100, 60)) << "the page follows";
    undo()->trigger();
    EXPECT_EQ(tab.displayImage(), whole);
    EXPECT_FALSE(tab.isModified());
}

} // namespace

namespace {

// Redaction on the real window: redact mode, a drag, and what leaves the
// program afterwards.
class RedactTest : public UndoCommandsTest {
protected:
    static constexpr int Block = 12; // the blocks of an area 100 x 48
    // The 96 by 48 area at (60, 40) splits into 8 by 4 blocks of 12 pixels, 32 means in all.
    const QRect area{60, 40, 96, 48};

    // The mean of each block of the area in `picture`, and the largest
    // distance of a pixel of the block from it.  The means are cut, not
    // rounded: one off from the redaction's.
    struct Blocks {
        QList<QRgb> means;
        int spread = 0;
    };
    // Blocks are walked row by row from the area's top-left. The first pass over each block sums
    // its channels, and the second measures each pixel's largest channel distance from the integer
    // mean.
    Blocks blocks(const QImage& picture) const {
        Blocks found;
        for (int y = area.top(); y <= area.bottom(); y += Block)
            for (int x = area.left(); x <= area.right(); x += Block) {
                int sum[3] = {};
                for (int dy = 0; dy < Block; ++dy)
                    for (int dx = 0; dx < Block; ++dx) {
                        const QRgb p = picture.pixel(x + dx, y + dy);
                        sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                    }
                const int n = Block * Block;
                const QRgb mean = qRgb(sum[0] / n, sum[1] / n, sum[2] / n);
                found.means.append(mean);
                for (int dy = 0; dy < Block; ++dy)
                    for (int dx = 0; dx < Block; ++dx) {
                        const QRgb p = picture.pixel(x + dx, y + dy);
                        found.spread = std::max({found.spread, std::abs(qRed(p) - qRed(mean)),
                                                 std::abs(qGreen(p) - qGreen(mean)),
                                                 std::abs(qBlue(p) - qBlue(mean))});
                    }
            }
        return found;
    }
    // The mean distance of the pixels of the area in two pictures.
    double distance(const QImage& a, const QImage& b) const {
        qint64 sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        // The sum covers three channels, so it is divided by 3 × 96 × 48 = 13824, giving a mean
        // channel difference from 0 to 255.
        return double(sum) / (3.0 * area.width() * area.height());
    }
    // True when each of the three channels differs by at most `by`.
    static bool near(QRgb a, QRgb b, int by) {
        return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by &&
               std::abs(qBlue(a) - qBlue(b)) <= by;
    }
    // A picture with the fine detail of text: neighbours differ widely.
    ImageTab& openDetailed() {
        // (x * 7 + y * 3) % 11 below 4 makes about 4 pixels in 11 dark and the rest light, in
        // diagonal stripes, so every 12 by 12 block mixes both colours.
        QImage detailed(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < detailed.height(); ++y)
            for (int x = 0; x < detailed.width(); ++x)
                detailed.setPixel(
                    x, y, (x * 7 + y * 3) % 11 < 4 ? qRgb(30, 40, 50) : qRgb(230, 220, 200));
        const QString path = temp.filePath(QStringLiteral("detail.pvt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ImageFiles::captureDocument(detailed));
        file.close();
        // Made like a capture: written to the temporary folder and listed among the run's files.
        main->files().RunFiles << path;
        EXPECT_TRUE(main->tabs().addImageTab(path));
        return *main->tabs().currentTab();
    }
    void redactByHand(ImageTab& tab) {
        commands().action(Command::Redact)->trigger();
        ASSERT_TRUE(control<QToolButton>(*main, "bnRedact")->isChecked());
        // The far corner is the pointer's pixel edge: one more each way.
        const int comments = tab.count();
        // area.bottomRight() is (155, 87), the last pixel inside; ending the drag at (156, 88)
        // makes it cover 96 by 48.
        drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        ASSERT_EQ(tab.count(), comments) << "redact mode makes no comments";
    }
};

TEST_F(RedactTest, NoSavedOrExportedPictureHoldsTheRedactedPixels) {
    ImageTab& tab = openDetailed();
    annotate({600, 450}, {350, 250}, QStringLiteral("kept")); // away from the area
    const QImage clean = tab.workImage().copy();
    const Blocks before = blocks(clean);
    ASSERT_GT(before.spread, 20) << "the picture has detail to lose";
    redactByHand(tab);
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Redact"));
    const QImage redacted = tab.workImage().copy();
    const Blocks pixelated = blocks(redacted);
    // A spread of 0 means each block is one flat colour.
    EXPECT_EQ(pixelated.spread, 0) << "every block one colour";
    for (int i = 0; i < before.means.size(); ++i)
        EXPECT_TRUE(near(pixelated.means[i], before.means[i], 1)) << "the mean it covers";
    EXPECT_EQ(tab.displayImage().copy(area), redacted.copy(area)) << "shown as it is";

    for (const QString& name :
         {QStringLiteral("doc.pv"), QStringLiteral("shot.jpg"), QStringLiteral("shot.bmp")}) {
        const std::string file = name.toStdString();
        const QString path = temp.filePath(name);
        prompter.answerFile(path);
        commands().action(Command::Save)->trigger();
        const auto loaded = ImageFiles::loadImageFile(path);
        ASSERT_TRUE(loaded) << file;
        const Blocks saved = blocks(loaded->image);
        for (int i = 0; i < saved.means.size(); ++i)
            EXPECT_TRUE(near(saved.means[i], pixelated.means[i], 4)) << file << " block " << i;
        // JPEG rounds the blocks' edges, but keeps far from what was there.
        EXPECT_LT(distance(loaded->image, redacted), 3) << file;
        // Over 40 from the clean picture: the detail is gone from the file itself.
        EXPECT_GT(distance(loaded->image, clean), 40) << file;
    }
}

TEST_F(RedactTest, UndoCropKeepsTheRedactionOnlyUndoBringsItBack) {
    ImageTab& tab = openPicture(300, 200);
    const QImage clean = tab.workImage().copy();
    commands().action(Command::Crop)->trigger();
    // The crop keeps 200 by 130 from (30, 20). The redact drag is given in the cropped picture's
    // coordinates, so it lands on the area at (60, 40) of the whole picture.
    drag({30, 20}, {230, 150});
    control<QAction>(*main, "Crop2")->trigger();
    ASSERT_EQ(tab.cropOffset(), QPoint(30, 20));
    commands().action(Command::Redact)->trigger();
    drag(area.topLeft() - QPoint(30, 20), area.bottomRight() - QPoint(29, 19));
    // The uncrop brings back the whole picture with the redaction in it as well.
    control<QAction>(*main, "Undocrop1")->trigger();
    ASSERT_EQ(tab.workImage().size(), QSize(300, 200));
    EXPECT_EQ(blocks(tab.workImage()).spread, 0) << "the original was redacted too";
    EXPECT_EQ(blocks(tab.displayImage()).spread, 0);

    undo()->trigger(); // the uncrop
    undo()->trigger(); // the redaction
    // Two undos reach the cropped, unredacted picture; uncropping again restores the clean whole
    // picture from the history.
    EXPECT_EQ(tab.workImage(), clean.copy(30, 20, 200, 130));
    control<QAction>(*main, "Undocrop1")->trigger();
    EXPECT_EQ(tab.workImage(), clean) << "the history kept it for this run";
}

TEST_F(RedactTest, AReopenedDocumentHasNoHistoryToBringItBack) {
    ImageTab& tab = openPicture(300, 200);
    redactByHand(tab);
    const QString path = temp.filePath(QStringLiteral("redacted.pv"));
    prompter.answerFile(path);
    commands().action(Command::Save)->trigger();
    const QString copy = temp.filePath(QStringLiteral("mailed.pv"));
    // The copy has none of this run's history behind it, so the reopened tab has nothing to undo.
    ASSERT_TRUE(QFile::copy(path, copy)); // as another run would find it
    main->tabs().openFiles({copy});
    ImageTab& reopened = *main->tabs().currentTab();
    ASSERT_NE(&reopened, &tab);
    EXPECT_FALSE(undo()->isEnabled());
    // What the copy shows is the redacted picture, within the limit used for the saved files.
    EXPECT_LT(distance(reopened.workImage(), tab.workImage()), 3);
}

} // namespace
