/*
 * Tests drawing, selecting, moving, resizing, nudging and deleting marks through the window's tool
 * actions and mouse input. Undo is used to check that each change is one history step.
 * `MarkToolsTest` adds lookups of actions and of the mark tools by name, plus a drag that carries
 * keyboard modifiers. `MarkToolDrawing` repeats one full draw-edit-undo pass for each mark kind
 * listed in `ToolCase`.
 */
#include "MainWindowFixture.h"

#include "app/MarkTools.h"
#include "document/MarkShape.h"

#include <QAction>
#include <QTest>

// The marks drawn and edited with the mouse and the keys on the main
// window's picture, each change one step of the history.

namespace {

class MarkToolsTest : public MainWindowFixture {
protected:
    MarkTools& marks() const { return main->markTools(); }
    void trigger(const char* name) const {
        // Actions are found by object name. A name with no match fails the test and skips the
        // trigger.
        QAction* action = main->findChild<QAction*>(QLatin1String(name));
        ASSERT_TRUE(action) << name;
        action->trigger();
    }
    // Unlike the fixture's `drag`, this sends a single move, and every event, including the
    // release, carries the modifiers.
    void dragWith(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers) {
        const auto at = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button,
                            Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(pos), view()->mapToGlobal(QPointF(pos)), button, held,
                              modifiers);
            QCoreApplication::sendEvent(view(), &event);
        };
        at(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        at(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        at(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

struct ToolCase {
    const char* name;
    const char* action;
    // The mark kind the tool is expected to produce, compared with `MarkRecord::Kind`.
    qint32 kind;
    QPoint on; // a point on the mark drawn from (100, 100) to (200, 160)
    // Whether the test drags the first grip, which it does only for the kinds marked true.
    bool grips;
};

class MarkToolDrawing : public MarkToolsTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(MarkToolDrawing, DrawMoveResizeDeleteAndUndoEachStep) {
    const ToolCase& c = GetParam();
    ImageTab& tab = openPicture();
    const QImage plain = tab.displayImage().copy();
    // The text label tool asks for its text while drawing, so the answer is queued before the
    // drag.
    if (c.kind == MarkRecord::TextLabel)
        prompter.answerInput(QStringLiteral("Sign here"));
    trigger(c.action);
    drag({100, 100}, {200, 160});
    ASSERT_EQ(tab.markCount(), 1);
    EXPECT_EQ(tab.count(), 0) << "no comment made on the way";
    const MarkRecord drawn = tab.mark(0);
    EXPECT_EQ(drawn.Kind, c.kind);
    EXPECT_EQ(QPoint(drawn.X1, drawn.Y1), QPoint(100, 100));
    EXPECT_NE(tab.displayImage(), plain);
    EXPECT_TRUE(tab.isModified());

    // With no tool chosen (-1), a drag that starts on the mark moves it instead of drawing a new
    // one.
    trigger("leaveTool");
    EXPECT_EQ(marks().tool(), -1);
    drag(c.on, c.on + QPoint(20, 10));
    ASSERT_EQ(tab.markCount(), 1);
    EXPECT_EQ(tab.mark(0), MarkShape::moved(drawn, {20, 10}));
    EXPECT_EQ(marks().selected(), 0);

    // Counts the history entries before the delete: one for drawing, one for the move, and one for
    // the resize when there are grips.
    int steps = 2;
    if (c.grips) {
        const QPoint end = MarkShape::grips(tab.mark(0)).first();
        // The first grip is expected to be the start point, so dragging it moves X1/Y1 by (-30,
        // -40).
        drag(end, end + QPoint(-30, -40));
        EXPECT_EQ(QPoint(tab.mark(0).X1, tab.mark(0).Y1), end + QPoint(-30, -40));
        ++steps;
    }
    trigger("deleteSelection");
    EXPECT_EQ(tab.markCount(), 0);
    EXPECT_EQ(main->tabs().count(), 1) << "Del deletes the mark, not the image";
    EXPECT_EQ(tab.displayImage(), plain);

    // Undoing the delete brings the mark back. The next `steps - 1` undos remove the resize and
    // the move, leaving the mark as first drawn.
    tab.history().undo();
    EXPECT_EQ(tab.markCount(), 1);
    for (int i = 0; i < steps - 1; ++i)
        tab.history().undo();
    EXPECT_EQ(tab.mark(0), drawn);
    // This last undo removes the drawing itself, which empties the history and restores the plain
    // picture.
    tab.history().undo();
    EXPECT_EQ(tab.markCount(), 0);
    EXPECT_EQ(tab.displayImage(), plain);
    EXPECT_FALSE(tab.history().canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, MarkToolDrawing,
    ::testing::Values(
        ToolCase{"Arrow", "arrowTool", MarkRecord::Arrow, {150, 130}, true},
        ToolCase{"Line", "lineTool", MarkRecord::Line, {150, 130}, true},
        ToolCase{"Rectangle", "rectangleTool", MarkRecord::Rectangle, {100, 130}, true},
        ToolCase{"Ellipse", "ellipseTool", MarkRecord::Ellipse, {101, 130}, true},
        ToolCase{"Highlighter", "highlighterTool", MarkRecord::Highlighter, {150, 130}, false},
        ToolCase{"Step", "stepTool", MarkRecord::Step, {100, 100}, false},
        ToolCase{"TextLabel", "textLabelTool", MarkRecord::TextLabel, {106, 106}, false},
        ToolCase{"SolidBox", "solidBoxTool", MarkRecord::SolidBox, {150, 130}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkToolsTest, AClickWithADraggingToolMakesNothing) {
    ImageTab& tab = openPicture();
    trigger("rectangleTool");
    // A press and release on one spot draws nothing and adds no history entry.
    click({50, 50});
    EXPECT_EQ(tab.markCount(), 0);
    EXPECT_FALSE(tab.history().canUndo());
}

TEST_F(MarkToolsTest, ShiftDrawsSquaresAndKeepsLinesTo45Degrees) {
    ImageTab& tab = openPicture();
    trigger("ellipseTool");
    dragWith({100, 100}, {160, 130}, Qt::ShiftModifier);
    trigger("lineTool");
    dragWith({300, 300}, {400, 310}, Qt::ShiftModifier);
    ASSERT_EQ(tab.markCount(), 2);
    // The 60-by-30 drag gives a 61-by-61 box: a square on the longer side, with the box counting
    // both edge pixels.
    EXPECT_EQ(MarkShape::box(tab.mark(0)).size(), QSize(61, 61));
    // Rising 10 over a run of 100 is closer to horizontal than to 45°, so the end is expected at
    // the start's height.
    EXPECT_EQ(tab.mark(1).Y2, 300);
}

TEST_F(MarkToolsTest, DelDeletesTheSelectedCommentAndNeverTheImage) {
    ImageTab& tab = openPicture();
    annotate({40, 50}, {200, 150}, QStringLiteral("Look"));
    // The point (210, 152) is just past the comment's corner at (200, 150), where its header is.
    click({210, 152}); // the header: selects the comment
    trigger("deleteSelection");
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(main->tabs().count(), 1);
    // No question asked during the delete may mention the image.
    for (const auto& asked : prompter.asked())
        EXPECT_FALSE(asked.text.contains(QStringLiteral("image"))) << asked.text.toStdString();
}

TEST_F(MarkToolsTest, KeysChooseToolsAndArrowKeysNudgeTheSelectedMark) {
    ImageTab& tab = openPicture();
    // The window must be active so that the key clicks reach its shortcuts.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(main.get(), Qt::Key_B);
    EXPECT_EQ(marks().tool(), MarkRecord::SolidBox);
    drag({100, 100}, {150, 140});
    QTest::keyClick(main.get(), Qt::Key_Escape);
    EXPECT_EQ(marks().tool(), -1);
    click({120, 120});
    ASSERT_EQ(marks().selected(), 0);
    QTest::keyClick(main.get(), Qt::Key_Right);
    // Right moves by 1 and Shift+Down by 10, so (100,100) becomes (101,110).
    QTest::keyClick(main.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(QPoint(tab.mark(0).X1, tab.mark(0).Y1), QPoint(101, 110));
    // Each nudge is its own step, so one undo reverts only the Shift+Down.
    tab.history().undo();
    EXPECT_EQ(QPoint(tab.mark(0).X1, tab.mark(0).Y1), QPoint(101, 100));
}

TEST_F(MarkToolsTest, AStepsStartNumberCarriesTheFollowingSteps) {
    ImageTab& tab = openPicture();
    trigger("stepTool");
    for (int x : {100, 200, 300})
        click({x, 100});
    trigger("leaveTool");
    click({200, 100});
    ASSERT_EQ(marks().selected(), 1);
    prompter.answerInput(QStringLiteral("7"));
    // Setting 7 on the second step renumbers it and the steps after it (7, 8) and leaves the first
    // at 1.
    trigger("markStartNumber");
    EXPECT_EQ(tab.stepNumbers(), (QList<int>{1, 7, 8}));
    tab.history().undo();
    EXPECT_EQ(tab.stepNumbers(), (QList<int>{1, 2, 3}));
}

TEST_F(MarkToolsTest, PropertiesChangeTheSelectedMarkAndTheNextOfItsKind) {
    ImageTab& tab = openPicture();
    trigger("arrowTool");
    drag({100, 100}, {200, 100});
    prompter.answerInput(QStringLiteral("9"));
    // The width and colour are set with the first arrow selected. The second arrow shows they also
    // carry over to the next arrow drawn.
    trigger("markWidth");
    prompter.answerColour(QColor(0, 128, 0));
    trigger("markColour");
    EXPECT_EQ(tab.mark(0).Width, 9);
    EXPECT_EQ(tab.mark(0).Color, 0x008000u);
    drag({100, 300}, {200, 300});
    EXPECT_EQ(tab.mark(1).Width, 9);
    EXPECT_EQ(tab.mark(1).Color, 0x008000u);
}

TEST_F(MarkToolsTest, APressOnACommentOverAMarkIsTheComments) {
    ImageTab& tab = openPicture();
    trigger("solidBoxTool");
    drag({150, 100}, {500, 400});
    trigger("leaveTool");
    annotate({40, 50}, {200, 150}, QStringLiteral("Over the box"));
    const Comment& c = tab.comment(0);
    drag({210, 152}, {260, 182}); // the comment's header
    // The comment's box starts at the corner (200, 150) and the header drag moves it by (50, 30),
    // to (250, 180).
    EXPECT_EQ(QPoint(c.BoxLeft, c.BoxTop), QPoint(250, 180));
    EXPECT_EQ(tab.mark(0).X1, 150) << "the box under it stays";
}

} // namespace
