#include "MainWindowFixture.h"
#include "app/CropMode.h"
#include "app/MainCommands.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

// Undo and Redo of the Edit menu on the real window, and the redact mode:
// the mouse and the commands as a user drives them.

namespace {

class UndoCommandsTest : public MainWindowFixture {
protected:
    MainCommands& commands() const { return main->commands(); }
    QAction* undo() const { return commands().Undo1; }
    QAction* redo() const { return commands().Redo1; }
    QPoint header(const TComment& c) const { return {c.BoxLeft + 30, c.BoxTop + 3}; }
    void press(const QKeySequence& keys) {
        QApplication::setActiveWindow(main.get());
        QTest::keySequence(main.get(), keys);
    }
};

TEST_F(UndoCommandsTest, ADragIsOneStepNamedAfterItAndTheKeysTakeItBackAndDoItAgain) {
    EXPECT_FALSE(undo()->isEnabled()) << "no picture";
    TImageTab& tab = openPicture();
    EXPECT_FALSE(undo()->isEnabled());
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo"));
    annotate({40, 300}, {100, 100}, QStringLiteral("look here"));
    const QList<CommentRecord> placed = tab.commentRecords();
    const QImage shown = tab.DisplayImage.copy();

    drag(header(tab.comment(0)), header(tab.comment(0)) + QPoint(150, 60));
    const QList<CommentRecord> moved = tab.commentRecords();
    const QImage movedShown = tab.DisplayImage.copy();
    ASSERT_NE(moved, placed);
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Move Comment"));
    EXPECT_FALSE(redo()->isEnabled());

    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(tab.commentRecords(), placed) << "the whole drag, not its last mouse move";
    EXPECT_EQ(tab.DisplayImage, shown);
    EXPECT_EQ(redo()->text(), QStringLiteral("Redo Move Comment"));
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(tab.commentRecords(), moved);
    undo()->trigger();
    press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(tab.commentRecords(), moved);
    EXPECT_EQ(tab.DisplayImage, movedShown);
}

TEST_F(UndoCommandsTest, TypingInTheEditorIsOneStepPerEditingSession) {
    TImageTab& tab = openPicture();
    drag({40, 300}, {100, 100}); // a new comment opens the editor
    ASSERT_FALSE(editing().CommentMemo->isHidden());
    QTest::keyClicks(editing().CommentMemo, QStringLiteral("several words"));
    editing().EndCommentEdit();
    EXPECT_EQ(tab.comment(0).Text, QStringLiteral("several words"));
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Edit Comment Text"));

    undo()->trigger();
    EXPECT_EQ(tab.comment(0).Text, QString()) << "every key of the session at once";
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo New Comment"));
    undo()->trigger();
    EXPECT_EQ(tab.count(), 0);
    EXPECT_FALSE(undo()->isEnabled());
    EXPECT_EQ(tab.DisplayImage, tab.WorkImage);
}

TEST_F(UndoCommandsTest, UndoWhileTypingEndsTheSessionAndTakesItBack) {
    TImageTab& tab = openPicture();
    annotate({40, 300}, {100, 100}, QStringLiteral("first"));
    editing().BeginCommentEdit(0);
    ASSERT_FALSE(editing().CommentMemo->isHidden());
    QTest::keyClicks(editing().CommentMemo, QStringLiteral(" and more"));
    undo()->trigger();
    EXPECT_TRUE(editing().CommentMemo->isHidden());
    EXPECT_EQ(tab.comment(0).Text, QStringLiteral("first"));
}

TEST_F(UndoCommandsTest, ModifiedFollowsTheSavedState) {
    TImageTab& tab = openPicture();
    annotate({40, 300}, {100, 100}, QStringLiteral("saved"));
    prompter.answerFile(temp.filePath(QStringLiteral("saved.pv")));
    commands().Saveimage2->trigger();
    ASSERT_FALSE(tab.Modified);

    drag(header(tab.comment(0)), header(tab.comment(0)) + QPoint(50, 50));
    EXPECT_TRUE(tab.Modified);
    undo()->trigger();
    EXPECT_FALSE(tab.Modified) << "back at what the file holds";
    undo()->trigger();
    EXPECT_TRUE(tab.Modified) << "before the save";
    redo()->trigger();
    EXPECT_FALSE(tab.Modified);

    drag(header(tab.comment(0)), header(tab.comment(0)) + QPoint(30, 0));
    undo()->trigger();
    EXPECT_FALSE(tab.Modified);
}

TEST_F(UndoCommandsTest, EachTabHasItsOwnHistoryAndTheEmailPageNone) {
    TImageTab& first = openPicture();
    annotate({40, 300}, {100, 100}, QStringLiteral("one"));
    TImageTab& second = openPicture(300, 200);
    EXPECT_FALSE(undo()->isEnabled()) << "the new tab has nothing to undo";
    main->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Edit Comment Text"));
    main->PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(undo()->isEnabled());
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo"));
    undo()->trigger();
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(second.count(), 0);
}

TEST_F(UndoCommandsTest, CropAndUndoCropAreStepsToo) {
    TImageTab& tab = openPicture(300, 200);
    const QImage whole = tab.DisplayImage.copy();
    commands().Crop1->trigger();
    drag({40, 30}, {140, 90});
    main->cropMode().Crop2->trigger();
    ASSERT_EQ(tab.WorkImage.size(), QSize(100, 60));
    main->cropMode().Undocrop1->trigger();
    EXPECT_EQ(undo()->text(), QStringLiteral("Undo Uncrop"));
    undo()->trigger();
    EXPECT_EQ(tab.DisplayImage.size(), QSize(100, 60));
    EXPECT_EQ(view()->size(), QSize(100, 60)) << "the page follows";
    undo()->trigger();
    EXPECT_EQ(tab.DisplayImage, whole);
    EXPECT_FALSE(tab.Modified);
}

} // namespace
