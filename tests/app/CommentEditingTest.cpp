/*
 * Tests editing comments on a picture through the main window's mouse handling, context menus and
 * preferences dialog. Each test opens a picture, makes comments by dragging from an arrow tip to a
 * box, or with annotate(), and checks the comments the tab holds, the editor widgets, and what is
 * drawn. A drag that ends on another box makes a comment linked to it, which shares its box and
 * text; deleting, renumbering, moving and changing properties must keep these links. Dialog tests
 * queue a zero-delay timer before the triggering action, so the timer's code runs while the dialog
 * is open.
 */
#include "app/CommentEditing.h"
#include "MainWindowFixture.h"
#include "app/CaptureCommands.h"
#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "TestComments.h"
#include "TestImages.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "document/ImageView.h"
#include "platform/DesktopShell.h"
#include "settings/ColourBox.h"
#include "settings/PenWidthBox.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class CommentEditingTest : public MainWindowFixture {
protected:
    // Moves the pointer first so the click lands where it points, then hides the three context
    // menus so none stays open for the next step.
    void rightClick(QPoint at) {
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        click(at, Qt::RightButton);
        control<QMenu>(*main, "mnuArrow")->hide();
        control<QMenu>(*main, "mnuText")->hide();
        control<QMenu>(*main, "mnuImage")->hide();
    }
    // A point 20 right of the box's left edge and 2 below its top, which the tests drag to move
    // the box.
    QPoint header(const Comment& c) const { return {c.BoxLeft + 20, c.BoxTop + 2}; }
    // A point 40 below the box's top, where a dropped drag links to the box and a right-click
    // targets it.
    QPoint body(const Comment& c) const { return {c.BoxLeft + 20, c.BoxTop + 40}; }
    // Averages the tip, counted twice, with arrowPoint1() and arrowPoint2(): tip (100, 100) with
    // (110, 120) and (130, 100) gives (440, 420) / 4 = (110, 105).
    QPoint arrow(const Comment& c) const {
        return (QPoint(c.TipX, c.TipY) * 2 + c.arrowPoint1() + c.arrowPoint2()) / 4;
    }
};

// The press point becomes the tip and the release point the box's top-left; a new master is
// expected to be 220x120 and to open the editor.
TEST_F(CommentEditingTest, DragCreatesAMasterAndTypingGoesIntoItsText) {
    ImageTab& tab = openPicture();
    drag({40, 50}, {200, 150});

    ASSERT_EQ(tab.count(), 1);
    const Comment& c = tab.comment(0);
    EXPECT_EQ(QPoint(c.TipX, c.TipY), QPoint(40, 50));
    EXPECT_EQ(QPoint(c.BoxLeft, c.BoxTop), QPoint(200, 150));
    EXPECT_EQ(QSize(c.BoxWidth, c.BoxHeight), QSize(220, 120));
    EXPECT_TRUE(tab.isModified());
    ASSERT_FALSE(control<QPlainTextEdit>(*main, "CommentMemo")->isHidden())
        << "a new master opens the editor";
    EXPECT_EQ(control<QPlainTextEdit>(*main, "CommentMemo")->parentWidget(), view());
    EXPECT_FALSE(control<QFrame>(*main, "Panel2")->isHidden());
    // Panel2's bottom-right is expected 2 left of and 12 below the editor's bottom-right.
    EXPECT_EQ(control<QFrame>(*main, "Panel2")->geometry().bottomRight(),
              control<QPlainTextEdit>(*main, "CommentMemo")->geometry().bottomRight() +
                  QPoint(-2, 13 - 1));

    control<QPlainTextEdit>(*main, "CommentMemo")
        ->setPlainText(QStringLiteral("first line\nsecond"));
    // Newlines typed into the editor are stored as CRLF.
    EXPECT_EQ(c.Text, QStringLiteral("first line\r\nsecond"));
    click({500, 400}); // elsewhere: the edit ends, the box fits its two lines
    EXPECT_TRUE(control<QPlainTextEdit>(*main, "CommentMemo")->isHidden());
    const int h = Canvas::lineHeight(prefs.look.titleFontName, prefs.look.titleFontSize);
    // After the edit ends the box fits a title line plus two text lines and 9: with a line height
    // of 15 that is 15 + 30 + 9 = 54.
    EXPECT_EQ(c.BoxHeight, h + 2 * h + 9);
    EXPECT_EQ(tab.count(), 1) << "a click makes nothing";
}

// A drag of 20 each way makes no comment, and neither does a drag that comes back to its press
// point; neither leaves a line on the display.
TEST_F(CommentEditingTest, ShortDragsAndReleasingOnThePressPointMakeNothing) {
    ImageTab& tab = openPicture();
    drag({100, 100}, {120, 120});
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(tab.displayImage(), tab.workImage()) << "no line is left behind";

    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {180, 160}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(tab.displayImage(), tab.workImage());
}

// A drop on a box makes a comment with LinkedTo 0, the link text and the master's box position; a
// drop on an arrowhead makes a new master with LinkedTo -1.
TEST_F(CommentEditingTest, DroppingOnABoxLinksAndOnAnArrowheadMakesAMaster) {
    ImageTab& tab = openPicture();
    Comment& first = annotate({30, 40}, {250, 200}, QStringLiteral("the box"));
    drag({600, 60}, body(first));
    ASSERT_EQ(tab.count(), 2);
    const Comment& linked = tab.comment(1);
    EXPECT_EQ(linked.LinkedTo, 0);
    EXPECT_EQ(linked.Text, QStringLiteral("[Linked to Comment 1]"));
    EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(first.BoxLeft, first.BoxTop));
    EXPECT_TRUE(control<QPlainTextEdit>(*main, "CommentMemo")->isHidden())
        << "a link opens no editor";
    EXPECT_EQ(editing().state().lastSelectedIndex(), 0) << "the box it joined is selected";

    drag({600, 400}, arrow(first));
    ASSERT_EQ(tab.count(), 3);
    EXPECT_EQ(tab.comment(2).LinkedTo, -1);
}

// Dragged to (0, 0), the box stops at PenWidth + 4 from the top and left edges; dragged to (639,
// 479), its right and bottom edges stop at 640 or 480 minus PenWidth minus 5, so with PenWidth 2
// the right edge is at 633. The linked comment's box follows each time.
TEST_F(CommentEditingTest, ABoxDraggedIntoACornerStopsAtTheMarginAndItsArrowsFollow) {
    ImageTab& tab = openPicture();
    Comment& master = annotate({300, 300}, {200, 150});
    drag({600, 450}, body(master));
    const Comment& linked = tab.comment(1);

    drag(header(master), {0, 0});
    EXPECT_EQ(QPoint(master.BoxLeft, master.BoxTop),
              QPoint(master.PenWidth + 4, master.PenWidth + 4));
    EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(master.BoxLeft, master.BoxTop));
    drag(header(master), {639, 479});
    EXPECT_EQ(master.BoxLeft + master.BoxWidth, 640 - master.PenWidth - 5);
    EXPECT_EQ(master.BoxTop + master.BoxHeight, 480 - master.PenWidth - 5);
    EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(master.BoxLeft, master.BoxTop));

    // What the drags left on the display is exactly a fresh painting.
    expectDisplayAsRedrawn(tab);
}

// The tip moves by the drag's offset: (100, 100) moved by (-40, 30) is (60, 130).
TEST_F(CommentEditingTest, TheTipFollowsItsDrag) {
    ImageTab& tab = openPicture();
    Comment& c = annotate({100, 100}, {300, 200});
    drag(arrow(c), arrow(c) + QPoint(-40, 30));
    EXPECT_EQ(QPoint(c.TipX, c.TipY), QPoint(60, 130));
    expectDisplayAsRedrawn(tab);
}

// From the new 220x120 box, a far drag up-left stops at 100x45, a move of (30, 10) gives 250x130,
// and a far drag down-right stops the box at PenWidth + 5 from the picture's right and bottom
// edges.
TEST_F(CommentEditingTest, TheGripNeverMakesABoxSmallerThanTheMinimumUnlessTheEdgeForcesIt) {
    ImageTab& tab = openPicture();
    drag({50, 50}, {300, 200}); // the editor is open on it
    Comment& c = tab.comment(0);
    const QPoint start = control<QLabel>(*main, "imgResize")->mapToGlobal(QPoint(6, 6));

    editing().gripPressed(start);
    EXPECT_TRUE(control<QPlainTextEdit>(*main, "CommentMemo")->isHidden())
        << "resizing ends the edit";
    EXPECT_FALSE(control<QFrame>(*main, "Panel2")->isHidden());
    editing().gripMoved(start + QPoint(-500, -500));
    EXPECT_EQ(QSize(c.BoxWidth, c.BoxHeight), QSize(100, 45));
    editing().gripMoved(start + QPoint(30, 10));
    EXPECT_EQ(QSize(c.BoxWidth, c.BoxHeight), QSize(250, 130));
    editing().gripMoved(start + QPoint(900, 900));
    EXPECT_EQ(c.BoxLeft + c.BoxWidth, 640 - 5 - c.PenWidth) << "the picture's edge";
    EXPECT_EQ(c.BoxTop + c.BoxHeight, 480 - 5 - c.PenWidth);
    editing().gripReleased();
    EXPECT_FALSE(tab.resizing());
    EXPECT_TRUE(tab.isModified());
}

TEST_F(CommentEditingTest, DeletingAMasterAsksAboutItsGroup) {
    // Each case deletes a master that has two linked arrows while an unrelated comment sits last;
    // the count is what is expected to remain.
    struct Case {
        const char* name;
        Prompter::Answer answer;
        int left;
    };
    for (const Case& test : {Case{"No promotes the first linked arrow", Prompter::Answer::No, 3},
                             Case{"Yes deletes the group only", Prompter::Answer::Yes, 1}}) {
        SCOPED_TRACE(test.name);
        // SetUp() runs again at the start of each case, before a new picture is opened.
        SetUp();
        ImageTab& tab = openPicture();
        Comment& master = annotate({20, 20}, {200, 100}, QStringLiteral("shared text"));
        drag({600, 40}, body(master));
        drag({600, 440}, body(master));
        annotate({40, 440}, {300, 330}, QStringLiteral("another"));
        prompter.answer(test.answer);

        rightClick(header(master));
        control<QAction>(*main, "TextDelete")->trigger();
        EXPECT_EQ(prompter.texts().last(),
                  QStringLiteral("Do want you to delete all linked comments? "));
        ASSERT_EQ(tab.count(), test.left);
        // With No, the first linked arrow is expected to become the master with the shared text
        // and its own tip, and the second linked arrow to point at it.
        if (test.answer == Prompter::Answer::No) {
            EXPECT_EQ(tab.comment(0).LinkedTo, -1);
            EXPECT_EQ(tab.comment(0).Text, QStringLiteral("shared text"));
            EXPECT_EQ(QPoint(tab.comment(0).TipX, tab.comment(0).TipY), QPoint(600, 40));
            EXPECT_EQ(tab.comment(1).LinkedTo, 0);
            EXPECT_EQ(tab.comment(1).Text, QStringLiteral("[Linked to Comment 1]"));
        }
        EXPECT_EQ(tab.comment(test.left - 1).Text, QStringLiteral("another"));
        // Numbers must run from 1 up with no gap after the deletion.
        for (int i = 0; i < tab.count(); ++i)
            EXPECT_EQ(tab.comment(i).number(), i + 1);
        EXPECT_TRUE(prompter.scriptUsedUp());
    }
}

// Deleting comment two shifts "three" to index 1, so its linked arrow's LinkedTo goes from 2 to 1
// and its text to "[Linked to Comment 2]".
TEST_F(CommentEditingTest, DeletingTheSecondOfFourRenumbersAndRelinks) {
    ImageTab& tab = openPicture();
    annotate({20, 20}, {40, 60}, QStringLiteral("one"));
    Comment& two = annotate({620, 20}, {380, 40}, QStringLiteral("two"));
    Comment& three = annotate({20, 460}, {40, 300}, QStringLiteral("three"));
    drag({620, 460}, body(three));
    ASSERT_EQ(tab.comment(3).LinkedTo, 2);

    rightClick(body(two));
    control<QAction>(*main, "TextDelete")->trigger();
    EXPECT_TRUE(prompter.texts().isEmpty()) << "a lone master goes without a question";
    ASSERT_EQ(tab.count(), 3);
    EXPECT_EQ(tab.comment(1).Text, QStringLiteral("three"));
    EXPECT_EQ(tab.comment(2).LinkedTo, 1);
    EXPECT_EQ(tab.comment(2).Text, QStringLiteral("[Linked to Comment 2]"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tab.comment(i).number(), i + 1);
}

// Clear asks each time: No keeps the comment and the unmodified state; Yes through ImageClear
// removes it, marks the tab modified and leaves the plain picture on display.
TEST_F(CommentEditingTest, ClearAsksThenShowsThePlainPicture) {
    ImageTab& tab = openPicture();
    annotate({20, 20}, {200, 100}, QStringLiteral("x"));
    tab.setModified(false);
    prompter.answer(Prompter::Answer::No);
    main->commands().action(Command::Clear)->trigger();
    EXPECT_EQ(tab.count(), 1);
    EXPECT_FALSE(tab.isModified());

    prompter.answer(Prompter::Answer::Yes);
    control<QAction>(*main, "ImageClear")->trigger();
    EXPECT_EQ(tab.count(), 0);
    EXPECT_TRUE(tab.isModified());
    EXPECT_EQ(tab.displayImage(), tab.workImage());
    EXPECT_EQ(prompter.texts(),
              QStringList(2, QStringLiteral("Are you sure you want to clear all the comments?")));
}

// Saves with a .pv name, then loads that file into a separate tab, expecting the same comment
// records and near-equal pixels.
TEST_F(CommentEditingTest, ASavedDocumentLoadsBackWithTheSameCommentsAndPixels) {
    ImageTab& tab = openPicture();
    annotate({30, 40}, {250, 200}, QStringLiteral("A comment that wraps over more than one line"));
    drag({600, 60}, body(tab.comment(0)));
    annotate({600, 440}, {100, 300}, QStringLiteral("second"));
    const QString path = temp.filePath(QStringLiteral("annotated.pv"));
    prompter.answerFile(path);
    main->commands().action(Command::Save)->trigger();
    EXPECT_FALSE(tab.isModified());

    prompter.answerFile(path);
    control<QTabWidget>(*main->centralWidget(), "imagePages")->setCurrentIndex(0);
    // The file is already open, so Open is expected to switch to its tab rather than load it,
    // which is why it is loaded into a separate ImageTab below.
    main->commands().action(Command::Open)->trigger(); // already open: shows that tab
    ImageTab reloaded(control<QTabWidget>(*main->centralWidget(), "imagePages"), nullptr);
    QString why;
    ASSERT_TRUE(reloaded.loadImageFile(path, &why)) << why.toStdString();
    EXPECT_EQ(reloaded.commentRecords(), tab.commentRecords());
    // The picture went through JPEG; the boxes are painted, not stored, and
    // come back to the pixel.
    EXPECT_LT(meanDifference(reloaded.displayImage(), tab.displayImage()), 1.5);
    // Indices 0 and 2 are the masters; each compared area is the box widened by PenWidth + 4 on
    // every side, so BoxLeft 250 with PenWidth 2 starts at 244.
    for (const int i : {0, 2}) {
        const Comment& c = tab.comment(i);
        const QRect box(c.BoxLeft - c.PenWidth - 4, c.BoxTop - c.PenWidth - 4,
                        c.BoxWidth + 2 * c.PenWidth + 8, c.BoxHeight + 2 * c.PenWidth + 8);
        EXPECT_EQ(reloaded.displayImage().copy(box), tab.displayImage().copy(box)) << "box " << i;
    }
}

// Properties opened on a linked arrow change the master and the arrow alike, keep the link text
// and leave the default look in the preferences alone.
TEST_F(CommentEditingTest, PropertiesOfAnArrowChangeItsWholeBoxButNotTheDefaults) {
    ImageTab& tab = openPicture();
    Comment& master = annotate({30, 40}, {250, 200}, QStringLiteral("look"));
    drag({600, 60}, body(master));
    const Comment& linked = tab.comment(1);
    tab.setModified(false);
    const CommentLook defaults = prefs.look;

    rightClick(arrow(linked));
    ASSERT_EQ(editing().state().target(tab), 1) << "the arrow is what the menu acts on";
    PreferencesDialog& dialog = main->properties();
    // The zero timer fires once the dialog's own event loop runs, so the dialog is driven from
    // inside it.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(control<QTabWidget>(dialog, "preferencePages")->currentWidget(),
                  control<QWidget>(dialog, "tsDrawing"));
        auto* penWidth = control<PenWidthBox>(dialog, "cbPenWidth");
        // The pen box's index is the pen width minus one, so index 3 sets PenWidth 4.
        EXPECT_EQ(penWidth->currentIndex(), master.PenWidth - 1) << "loaded from the box";
        control<ColourBox>(dialog, "cbTitleColor")->setColour(0x00FF00);
        penWidth->setCurrentIndex(3);
        dialog.confirmAndClose();
    });
    control<QAction>(*main, "ArrowProperties")->trigger();

    for (const Comment* c : {static_cast<const Comment*>(&master), &linked}) {
        EXPECT_EQ(c->TitleColor, 0x00FF00u);
        EXPECT_EQ(c->PenWidth, 4);
    }
    EXPECT_EQ(linked.Text, QStringLiteral("[Linked to Comment 1]"));
    EXPECT_TRUE(tab.isModified());
    EXPECT_EQ(prefs.look, defaults) << "new comments keep the user's look";
    expectDisplayAsRedrawn(tab);

    // The preferences show their own look again, and so do new comments.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(control<ColourBox>(dialog, "cbTitleColor")->colour(), defaults.titleColour);
        EXPECT_EQ(control<PenWidthBox>(dialog, "cbPenWidth")->currentIndex(),
                  defaults.penWidth - 1);
        control<QPushButton>(dialog, "bnCancel")->click();
    });
    control<QToolButton>(*main, "bnProperties")->click();
    const Comment& made = annotate({40, 400}, {120, 440});
    EXPECT_EQ(made.TitleColor, defaults.titleColour);
    EXPECT_EQ(made.PenWidth, defaults.penWidth);
}

// Cancel must leave the comment's record, the tab's modified state and the default look unchanged.
TEST_F(CommentEditingTest, CancelledPropertiesChangeNeitherTheCommentNorTheDefaults) {
    ImageTab& tab = openPicture();
    const Comment& c = annotate({30, 40}, {250, 200}, QStringLiteral("look"));
    const CommentRecord before = c.record();
    const CommentLook defaults = prefs.look;
    tab.setModified(false);

    rightClick(body(c));
    PreferencesDialog& dialog = main->properties();
    QTimer::singleShot(0, &dialog, [&] {
        control<ColourBox>(dialog, "cbLineColor")->setColour(0x0000FF);
        control<PenWidthBox>(dialog, "cbPenWidth")->setCurrentIndex(6);
        control<QPushButton>(dialog, "bnCancel")->click();
    });
    control<QAction>(*main, "TextProperties")->trigger();

    EXPECT_EQ(c.record(), before);
    EXPECT_FALSE(tab.isModified());
    EXPECT_EQ(prefs.look, defaults);
}

// New defaults change the pen colour of both tabs' display state, but only the active tab's pen
// width, index 4 giving 5.
TEST_F(CommentEditingTest, NewDrawingDefaultsReachEveryTabAndNewComments) {
    ImageTab& first = openPicture();
    annotate({30, 40}, {250, 200}, QStringLiteral("keeps its own look"));
    ImageTab& second = openPicture();
    PreferencesDialog& dialog = main->properties();
    QTimer::singleShot(0, &dialog, [&] {
        control<PenWidthBox>(dialog, "cbPenWidth")->setCurrentIndex(4);
        control<ColourBox>(dialog, "cbLineColor")->setColour(0x0000FF);
        dialog.confirmAndClose();
    });
    control<QToolButton>(*main, "bnProperties")->click();

    for (const ImageTab* tab : {&first, &second})
        EXPECT_EQ(tab->displayState().PenColor, 0x0000FFu);
    EXPECT_EQ(second.displayState().PenWidth, 5) << "the active tab";
    // The first tab's pen stays at 1, the width its comment was painted with, and that comment
    // keeps its own width of 1.
    EXPECT_EQ(first.displayState().PenWidth, 1) << "painting left the pen at its box's width";
    EXPECT_EQ(first.comment(0).PenWidth, 1) << "a comment keeps the look it was made with";
    Comment& made = annotate({30, 40}, {250, 200});
    EXPECT_EQ(made.PenWidth, 5);
    EXPECT_EQ(made.LineColor, 0x0000FFu);
}

} // namespace
