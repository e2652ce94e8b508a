/*
 * Drives FlashingRectangle in a real widget tree: a 300x200 target at (50, 40) inside a 500x400
 * window, with the rectangle flashing on the target. Each test sets the rectangle, then inspects
 * the SelectionOutline child it creates on the target: its place, visibility, marching phase and
 * mask. Tests also send it synthetic mouse events to drag its grips. They cover the resizedByUser
 * and released signals, switching targets, and a target destroyed before the rectangle.
 */
#include "capture/FlashingRectangle.h"
#include "WaitFor.h"
#include "capture/SelectionOutline.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window with the target widget inside it at an offset, as the picture
// sits inside the editor.
struct Fixture {
    QWidget window;
    // Owned by the window through its parent. `rect` is declared last, so it is destroyed before
    // both widgets.
    QWidget* target = new QWidget(&window);
    FlashingRectangle rect;

    Fixture() {
        window.resize(500, 400);
        target->setGeometry(50, 40, 300, 200);
        window.show();
        rect.setAutoResume(true);
        rect.setExtraWidth(1);
        rect.setFlashOn(target);
    }
};

void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button) {
    // A release holds no button and other events hold `button`. A move reports no button as the
    // one that changed.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Drags the outline's point `from` (in its own coordinates) by `delta`.
void dragOutline(SelectionOutline* outline, QPoint from, QPoint delta) {
    sendMouse(outline, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(outline, QEvent::MouseMove, from + delta, Qt::LeftButton);
    sendMouse(outline, QEvent::MouseButtonRelease, from + delta, Qt::LeftButton);
}

TEST(FlashingRectangleTest, SettingTheRectStartsFlashingInTheTargetsCoordinates) {
    Fixture f;
    ASSERT_FALSE(f.rect.flash());
    f.rect.setRect(QRect(30, 20, -20, -15)); // corners given bottom-right first
    EXPECT_TRUE(f.rect.flash());
    // A corner at (30, 20) with size -20 x -15 is ordered into the 20x15 rectangle at (10, 5).
    EXPECT_EQ(f.rect.rect(), QRect(10, 5, 20, 15));

    SelectionOutline* outline = f.rect.outline();
    ASSERT_TRUE(outline);
    EXPECT_TRUE(outline->isVisible());
    EXPECT_EQ(outline->parentWidget(), f.target);
    // The target's (50, 40) plus the rectangle's (10, 5).
    EXPECT_EQ(outline->mapTo(&f.window, QPoint(0, 0)), QPoint(60, 45));
    EXPECT_EQ(outline->phase(), 2) << "one step at once, by the thickness";

    // Only the frame is there: inside, the target takes the clicks.
    EXPECT_EQ(f.target->childAt(QPoint(10, 5)), outline);
    EXPECT_EQ(f.target->childAt(QPoint(28, 18)), outline);
    EXPECT_EQ(f.target->childAt(QPoint(12, 7)), nullptr);
    EXPECT_EQ(f.target->childAt(QPoint(20, 12)), nullptr);

    // The outline travels with its target (a scrolled picture).
    f.target->move(-70, -30);
    // The rectangle stays in the target's coordinates when the target moves.
    EXPECT_EQ(f.rect.rect(), QRect(10, 5, 20, 15));

    // It keeps marching.
    EXPECT_TRUE(waitUntil([&] { return outline->phase() == 4; }, "the fourth phase", 2000));

    f.rect.setRect(QRect(40, 50, 1, 1));
    // A 1x1 rectangle grows to the 4x4 minimum.
    EXPECT_EQ(f.rect.rect(), QRect(40, 50, 4, 4));

    f.rect.setFlash(false);
    EXPECT_FALSE(f.rect.flash());
    EXPECT_FALSE(outline->isVisible());
}

TEST(FlashingRectangleTest, TheUserDragsEdgesDownToTheMinimumSize) {
    Fixture f;
    f.rect.setResizeable(true);
    f.rect.setRect(QRect(20, 20, 100, 60));
    SelectionOutline* outline = f.rect.outline();
    QSignalSpy resize(&f.rect, &FlashingRectangle::resizedByUser);
    QSignalSpy resized(&f.rect, &FlashingRectangle::released);
    ASSERT_EQ(resize.count(), 0) << "placing it is no resize";

    // (99, 30) lies on the right edge of the 100-wide outline. The 30 px to the right widens it to
    // 130, and the 5 px down is ignored.
    dragOutline(outline, QPoint(99, 30), QPoint(30, 5)); // right edge
    EXPECT_EQ(f.rect.rect(), QRect(20, 20, 130, 60));
    EXPECT_EQ(resize.count(), 1);
    EXPECT_EQ(resized.count(), 1);

    dragOutline(outline, QPoint(0, 0), QPoint(-10, -5)); // top-left corner
    // The top-left corner moves by (-10, -5), keeping the bottom-right at (150, 80).
    EXPECT_EQ(f.rect.rect(), QRect(10, 15, 140, 65));

    dragOutline(outline, QPoint(0, 30), QPoint(500, 0)); // left edge past the right
    // The right edge stays at 150 and the width stops at 4, so x becomes 146.
    EXPECT_EQ(f.rect.rect(), QRect(146, 15, 4, 65));

    f.rect.setResizeable(false);
    resize.clear();
    resized.clear();
    // When not resizeable, the drag changes nothing, but released is still emitted.
    dragOutline(outline, QPoint(3, 30), QPoint(-40, 0));
    EXPECT_EQ(f.rect.rect(), QRect(146, 15, 4, 65));
    EXPECT_EQ(resize.count(), 0);
    EXPECT_EQ(resized.count(), 1) << "the release on the outline still counts";
}

TEST(FlashingRectangleTest, TheFrameOpensOnTheDraggedSideUntilTheRelease) {
    Fixture f;
    f.rect.setResizeable(true);
    f.rect.setRect(QRect(20, 20, 100, 60));
    SelectionOutline* outline = f.rect.outline();

    sendMouse(outline, QEvent::MouseButtonPress, QPoint(99, 30), Qt::LeftButton);
    sendMouse(outline, QEvent::MouseMove, QPoint(119, 30), Qt::LeftButton);
    // Once the mask has caught up with the new width, neither the old nor
    // the new right edge shows.
    EXPECT_TRUE(waitUntil([&] { return outline->mask().contains(QPoint(119, 0)); },
                          "the mask at the new width", 2000));
    EXPECT_FALSE(outline->mask().contains(QPoint(98, 30)));
    EXPECT_FALSE(outline->mask().contains(QPoint(119, 30)));

    sendMouse(outline, QEvent::MouseButtonRelease, QPoint(119, 30), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return outline->mask().contains(QPoint(119, 30)); },
                          "the right edge shown again", 2000));
    // After the release, the old right edge at 98 is inside the frame and stays out of the mask.
    EXPECT_FALSE(outline->mask().contains(QPoint(98, 30)));
}

TEST(FlashingRectangleTest, ChangingTheTargetMovesTheOutlineAndNoTargetTakesItAway) {
    Fixture f;
    f.rect.setRect(QRect(5, 5, 50, 50));
    auto* other = new QWidget(&f.window);
    other->setGeometry(0, 260, 200, 100);
    other->show();

    f.rect.setFlashOn(other);
    EXPECT_EQ(f.rect.flashOn(), other);
    // Moving the outline to the new target is awaited, not checked at once.
    EXPECT_TRUE(waitUntil(
        [&] { return f.rect.outline()->parentWidget() == other && f.rect.outline()->isVisible(); },
        "the outline shown on the other target", 2000));
    // The rectangle keeps its coordinates, now taken in the new target.
    EXPECT_EQ(f.rect.rect(), QRect(5, 5, 50, 50));

    f.rect.setFlashOn(nullptr);
    EXPECT_EQ(f.rect.flashOn(), nullptr);
    EXPECT_FALSE(f.rect.outline()->isVisible());
}

TEST(FlashingRectangleTest, ATargetThatGoesFirstTakesTheOutlineAlong) {
    auto rect = std::make_unique<FlashingRectangle>();
    {
        QWidget target;
        rect->setAutoResume(true);
        rect->setFlashOn(&target);
        rect->setRect(QRect(0, 0, 10, 10));
    }
    // A few animation steps without the outline.
    EXPECT_TRUE(staysTrue([&] { return rect->flashOn() == nullptr; }, "flashing on nothing", 100));
    rect.reset();
}

} // namespace
