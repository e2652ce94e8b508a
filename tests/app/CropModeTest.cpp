/*
 * Checks the main window's crop mode through its real commands, menus and mouse events: entering
 * the mode, dragging a rectangle, cropping with or without a question, undoing crops and losing
 * the rectangle. The fixture's helpers trigger commands and send mouse events to the view, and the
 * prompter queues answers to questions and records their texts. Drag points map one to one onto
 * picture pixels, as the expected rectangles show, so a drag from (40, 30) to (140, 90) gives a
 * 100 x 60 rectangle.
 */
#include "app/CropMode.h"
#include "Controls.h"
#include "MainWindowFixture.h"
#include "app/MainCommands.h"

#include "capture/FlashingRectangle.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Adds crop helpers to the main window fixture; every test opens its own picture before using
// them.
class CropModeTest : public MainWindowFixture {
protected:
    CropMode& crop() const { return main->cropMode(); }
    MainCommands& commands() const { return main->commands(); }

    // Crop mode and a rectangle dragged from one corner to the other.
    void dragRectangle(QPoint from, QPoint to) {
        // Crop mode comes first so that the drag draws a crop rectangle instead of a comment.
        commands().action(Command::Crop)->trigger();
        drag(from, to);
    }
    void doubleClick(QPoint at) {
        // The release follows the double click event so that no button is left down for the next
        // press.
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // The entries "Undo crop" shows before the crop menu opens.
    std::pair<bool, bool> undoCropEntries() {
        // Emitting aboutToShow lets the menu update its entries the way it does when the user
        // opens it.
        Q_EMIT control<QMenu>(*main, "mnuCrop")->aboutToShow();
        return {control<QAction>(*main, "Undocrop1")->isVisible(),
                control<QAction>(*main, "Undocrop2")->isVisible()};
    }
};

// Crop image with no rectangle only switches the mode: the Crop button and action are checked,
// Draw is not, and the picture keeps its size.
TEST_F(CropModeTest, CropImageWithoutARectangleOnlyEntersCropMode) {
    ImageTab& tab = openPicture(300, 200);
    commands().action(Command::CropImage)->trigger();
    EXPECT_EQ(crop().mode(), CropMode::Crop);
    EXPECT_TRUE(control<QToolButton>(*main, "bnCrop")->isChecked());
    EXPECT_TRUE(commands().action(Command::Crop)->isChecked());
    EXPECT_FALSE(control<QToolButton>(*main, "bnDraw")->isChecked());
    EXPECT_TRUE(prompter.texts().isEmpty()) << "nothing to ask about yet";
    EXPECT_EQ(tab.workImage().size(), QSize(300, 200));
}

TEST_F(CropModeTest, NoKeepsTheImageAndTheModeYesCropsAndGoesBackToDrawing) {
    ImageTab& tab = openPicture(300, 200);
    const QImage original = tab.workImage();
    dragRectangle({40, 30}, {140, 90});
    ASSERT_TRUE(crop().hasRectangle());
    EXPECT_EQ(crop().rectangle(), QRect(40, 30, 100, 60));

    // Answers are queued before the trigger because the question is asked inside it.
    prompter.answer(Prompter::Answer::No);
    commands().action(Command::CropImage)->trigger();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Do you want to crop the image?")});
    EXPECT_FALSE(crop().hasRectangle()) << "No takes the rectangle away";
    EXPECT_EQ(crop().mode(), CropMode::Crop);
    EXPECT_TRUE(control<QToolButton>(*main, "bnCrop")->isChecked());
    EXPECT_EQ(tab.workImage().size(), QSize(300, 200));
    EXPECT_FALSE(tab.isModified());

    // The window is still in crop mode after No, so a plain drag draws the next rectangle.
    drag({40, 30}, {140, 90});
    prompter.answer(Prompter::Answer::Yes);
    commands().action(Command::CropImage)->trigger();
    EXPECT_EQ(tab.workImage(), original.copy(40, 30, 100, 60));
    EXPECT_EQ(view()->size(), QSize(100, 60)) << "the page shows the cropped picture";
    EXPECT_TRUE(tab.isModified()) << "a crop is a change the shutdown asks about";
    EXPECT_EQ(crop().mode(), CropMode::Draw);
    EXPECT_TRUE(control<QToolButton>(*main, "bnDraw")->isChecked());
    EXPECT_FALSE(control<QToolButton>(*main, "bnCrop")->isChecked());
}

TEST_F(CropModeTest, ARectangleDraggedBeyondTheEdgeStopsAtThePicture) {
    ImageTab& tab = openPicture(300, 200);
    dragRectangle({250, 150}, {500, 400});
    // The drag from (250, 150) to (500, 400) is clipped at the 300 x 200 picture's corner, leaving
    // 50 x 50.
    EXPECT_EQ(crop().rectangle(), QRect(250, 150, 50, 50));
    control<QAction>(*main, "Crop2")->trigger(); // the menu's Crop does not ask
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_EQ(tab.workImage().size(), QSize(50, 50));
}

TEST_F(CropModeTest, TwoCropsAndUndoBringEveryCommentBack) {
    ImageTab& tab = openPicture(400, 300);
    annotate({50, 60}, {120, 100}, QStringLiteral("kept"));
    annotate({350, 250}, {200, 200}, QStringLiteral("cropped away"));
    const QList<CommentRecord> before = tab.commentRecords();
    const QImage shown = tab.displayImage().copy();
    // Before any crop the first Undo crop entry is hidden and the second is shown; after a crop
    // the two swap.
    EXPECT_EQ(undoCropEntries(), std::make_pair(false, true)) << "greyed when never cropped";

    dragRectangle({20, 30}, {260, 230});
    control<QAction>(*main, "Crop2")->trigger();
    dragRectangle({10, 10}, {150, 120});
    control<QAction>(*main, "Crop2")->trigger();
    // The first crop keeps 240 x 200 from (20, 30); the second keeps 140 x 110 from (10, 10) of
    // that.
    ASSERT_EQ(tab.workImage().size(), QSize(140, 110));
    EXPECT_EQ(tab.count(), 2) << "a crop never deletes comments";
    // The two crops move the picture's origin by 20 and then 10, so a tip at x = 50 ends up at 20.
    EXPECT_EQ(tab.comment(0).TipX, 50 - 30);
    EXPECT_EQ(undoCropEntries(), std::make_pair(true, false));

    // Cleared here so that the check after the undo proves the undo itself marks the tab changed.
    tab.setModified(false);
    control<QAction>(*main, "Undocrop1")->trigger();
    EXPECT_EQ(tab.commentRecords(), before);
    EXPECT_EQ(tab.displayImage(), shown) << "the very pixels of the uncropped document";
    EXPECT_TRUE(tab.isModified());
    EXPECT_EQ(undoCropEntries(), std::make_pair(false, true)) << "greyed again after undo";
}

TEST_F(CropModeTest, DoubleClickInsideTheRectangleCropsWithoutAsking) {
    ImageTab& tab = openPicture(300, 200);
    dragRectangle({40, 30}, {140, 90});
    // (200, 150) lies outside the rectangle, which spans x 40 to 140 and y 30 to 90.
    doubleClick({200, 150}); // outside: nothing
    EXPECT_EQ(tab.workImage().size(), QSize(300, 200));
    doubleClick({60, 50});
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_EQ(tab.workImage().size(), QSize(100, 60));
    EXPECT_EQ(crop().mode(), CropMode::Draw);

    // A press and a 20 pixel drag in Draw mode would normally start a comment.
    send(QEvent::MouseButtonPress, {60, 50}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {80, 55}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tab.count(), 0) << "the press after the double click starts no comment";
}

TEST_F(CropModeTest, TheRectangleGoesWithADrawModeOrAnotherTab) {
    openPicture(300, 200);
    dragRectangle({40, 30}, {140, 90});
    commands().action(Command::Draw)->trigger();
    EXPECT_FALSE(crop().hasRectangle());

    dragRectangle({40, 30}, {140, 90});
    // Index 0 is the first page of the image pages, so the current image tab is left.
    control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(0);
    EXPECT_FALSE(crop().hasRectangle());
    EXPECT_EQ(crop().mode(), CropMode::Crop) << "the mode belongs to the window";
}

} // namespace
