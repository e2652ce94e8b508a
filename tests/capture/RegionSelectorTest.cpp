/*
 * Drives the region-selection overlay with synthetic mouse and key events. selectRegion shows the
 * frozen desktop picture over the virtual desktop and runs until a drag ends or a key cancels,
 * returning the region in desktop coordinates or nullopt. Each test queues its script on a
 * zero-delay timer so it runs inside selectRegion's event loop, with a five-second guard that
 * rejects an overlay still open. The cases cover normalising, minimum size and clamping of the
 * region, the outline while dragging, arrow-key nudges, dimming, the read-out, the magnifier and
 * which keys cancel.
 */
#include "capture/RegionSelector.h"
#include "capture/FlashingRectangle.h"
#include "capture/FrozenDesktopView.h"
#include "capture/SelectionOutline.h"

#include "Controls.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds one mouse event and delivers it straight to the widget, with the global position mapped
// from the local one so both agree. A move reports no button changing but the button held; a
// release reports the button changing and none held, as a real drag does.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint local,
               Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

FrozenDesktopView* image(const RegionSelector& form) {
    return control<FrozenDesktopView>(form, "Image1");
}

FlashingRectangle* selection(const RegionSelector& form) {
    return control<FlashingRectangle>(form, "FlashingRectangle1");
}

// One move halfway gives the overlay motion before the release, since a click without motion keeps
// it waiting.
void drag(RegionSelector& form, QPoint from, QPoint to) {
    sendMouse(image(form), QEvent::MouseButtonPress, from);
    sendMouse(image(form), QEvent::MouseMove, (from + to) / 2);
    sendMouse(image(form), QEvent::MouseMove, to);
    sendMouse(image(form), QEvent::MouseButtonRelease, to);
}

// Runs the overlay over `desktop` while `script` plays the user.
std::optional<QRect> select(RegionSelector& form, const QRect& desktop,
                            const std::function<void()>& script) {
    // The picture has the desktop's size, as the overlay shows it at 0,0 with that size.
    QImage frozen(desktop.size(), QImage::Format_RGB32);
    frozen.fill(Qt::darkCyan);
    // selectRegion blocks in its own event loop, so the script is queued before the call; the zero
    // delay runs it as soon as that loop starts.
    QTimer::singleShot(0, &form, script);
    // Without this guard a script that never ends the selection would leave selectRegion waiting
    // forever.
    QTimer::singleShot(5000, &form, [&form] {
        if (form.isVisible()) {
            ADD_FAILURE() << "the overlay is still open";
            form.reject();
        }
    });
    return form.selectRegion(frozen, desktop);
}

TEST(RegionSelectorTest, ADragReturnsTheRegionInDesktopCoordinates) {
    const QRect primary(0, 0, 800, 600);
    const QRect withLeftMonitor(-1280, 0, 2080, 1024);
    // Expected regions: normalised whatever the drag direction; a one-pixel drag grows to 4 by 4
    // but not past the desktop, so 798,598 gives 2 by 2; the end is held at the overlay's edge, so
    // 950,720 becomes 800,600. Overlay points shift by the desktop's top-left, so 100 - 1280 =
    // -1180.
    const struct {
        const char* name;
        QRect desktop;
        QPoint from, to;
        QRect expected;
    } cases[] = {
        {"top-left to bottom-right", primary, {100, 50}, {300, 150}, {100, 50, 200, 100}},
        {"bottom-right to top-left", primary, {300, 150}, {100, 50}, {100, 50, 200, 100}},
        {"one pixel grows to the minimum", primary, {100, 50}, {101, 51}, {100, 50, 4, 4}},
        {"one pixel back grows the same", primary, {101, 51}, {100, 50}, {100, 50, 4, 4}},
        {"beyond the overlay is held at its edge",
         primary,
         {700, 500},
         {950, 720},
         {700, 500, 100, 100}},
        {"the minimum stays on the desktop", primary, {798, 598}, {799, 599}, {798, 598, 2, 2}},
        {"monitor left of the primary",
         withLeftMonitor,
         {100, 50},
         {300, 150},
         {-1180, 50, 200, 100}},
        {"across both monitors", withLeftMonitor, {1200, 10}, {1400, 30}, {-80, 10, 200, 20}},
    };
    RegionSelector form; // one overlay for the whole run, as in the program
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto region = select(form, c.desktop, [&] {
            EXPECT_EQ(form.geometry(), c.desktop);
            EXPECT_EQ(image(form)->geometry(), QRect(QPoint(0, 0), c.desktop.size()));
            sendMouse(image(form), QEvent::MouseButtonPress, c.from);
            sendMouse(image(form), QEvent::MouseMove, c.to);
            // The outline marks the region on the frozen picture meanwhile.
            ASSERT_TRUE(selection(form)->flash());
            EXPECT_EQ(selection(form)->outline()->parentWidget(), image(form));
            EXPECT_TRUE(selection(form)->outline()->isVisible());
            sendMouse(image(form), QEvent::MouseButtonRelease, c.to);
        });
        // After the release the outline stops flashing and the overlay hides, so the same form can
        // serve the next case.
        EXPECT_EQ(region, std::optional<QRect>(c.expected));
        EXPECT_FALSE(selection(form)->flash());
        EXPECT_FALSE(form.isVisible());
    }
}

// A release at the press point, or any drag with the right button, neither ends nor starts a
// selection; only the left-button drag afterwards returns a region.
TEST(RegionSelectorTest, AClickWithoutMovementOrAnotherButtonKeepsWaiting) {
    RegionSelector form;
    const auto region = select(form, QRect(0, 0, 800, 600), [&] {
        sendMouse(image(form), QEvent::MouseButtonPress, QPoint(40, 40));
        sendMouse(image(form), QEvent::MouseMove, QPoint(40, 40));
        sendMouse(image(form), QEvent::MouseButtonRelease, QPoint(40, 40));
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(selection(form)->flash());

        sendMouse(image(form), QEvent::MouseButtonPress, QPoint(60, 60), Qt::RightButton);
        sendMouse(image(form), QEvent::MouseMove, QPoint(90, 90), Qt::RightButton);
        sendMouse(image(form), QEvent::MouseButtonRelease, QPoint(90, 90), Qt::RightButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(selection(form)->flash());

        drag(form, QPoint(10, 20), QPoint(30, 50));
    });
    EXPECT_EQ(region, std::optional<QRect>(QRect(10, 20, 20, 30)));
}

// Non-arrow keys give nullopt whether or not a drag has begun, and the outline stops flashing.
TEST(RegionSelectorTest, AnyKeyButArrowsAndModifiersCancelsBeforeOrDuringTheDrag) {
    const struct {
        const char* name;
        Qt::Key key;
        bool dragging;
    } cases[] = {
        {"Esc while waiting", Qt::Key_Escape, false},
        {"a letter while waiting", Qt::Key_A, false},
        {"Esc during the drag", Qt::Key_Escape, true},
        {"Enter during the drag", Qt::Key_Return, true},
    };
    RegionSelector form;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto region = select(form, QRect(0, 0, 800, 600), [&] {
            if (c.dragging) {
                sendMouse(image(form), QEvent::MouseButtonPress, QPoint(100, 100));
                sendMouse(image(form), QEvent::MouseMove, QPoint(200, 200));
            }
            // Sent where the application sends keys, not to the overlay by name.
            QTest::keyClick(static_cast<QWidget*>(nullptr), c.key);
        });
        EXPECT_EQ(region, std::nullopt);
        EXPECT_FALSE(selection(form)->flash());
    }
    // After a cancel the next selection starts afresh.
    const auto region =
        select(form, QRect(0, 0, 800, 600), [&] { drag(form, QPoint(5, 5), QPoint(25, 15)); });
    EXPECT_EQ(region, std::optional<QRect>(QRect(5, 5, 20, 10)));
}

// The arrow keys move the corner being dragged, by ten with Shift; the
// corner keeps the offset as the mouse moves on, and the release captures.
TEST(RegionSelectorTest, ArrowKeysMoveTheDraggedCorner) {
    RegionSelector form;
    const auto region = select(form, QRect(0, 0, 800, 600), [&] {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Right); // before a drag: nothing
        sendMouse(image(form), QEvent::MouseButtonPress, QPoint(100, 100));
        sendMouse(image(form), QEvent::MouseMove, QPoint(200, 150));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Right);
        // Shift pressed alone is a modifier and must not cancel.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Shift);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Left);
        EXPECT_TRUE(form.isVisible()) << "neither arrows nor Shift give up";
        EXPECT_EQ(image(form)->selection(), QRect(100, 100, 102, 60));
        sendMouse(image(form), QEvent::MouseMove, QPoint(210, 160));
        sendMouse(image(form), QEvent::MouseButtonRelease, QPoint(210, 160));
    });
    EXPECT_EQ(region, std::optional<QRect>(QRect(100, 100, 112, 70)));

    // Held at the desktop's edge, and the next drag starts without a nudge.
    const auto edge = select(form, QRect(0, 0, 800, 600), [&] {
        sendMouse(image(form), QEvent::MouseButtonPress, QPoint(700, 500));
        sendMouse(image(form), QEvent::MouseMove, QPoint(795, 550));
        // Shift+Right would take the corner from 795 to 805; it is held at 800, the overlay's
        // edge, and Left then gives 799, so the width is 99 rather than 104.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Left);
        sendMouse(image(form), QEvent::MouseButtonRelease, QPoint(795, 550));
    });
    EXPECT_EQ(edge, std::optional<QRect>(QRect(700, 500, 99, 50)));
    // A fresh selection on the same form must carry no offset from the nudges before.
    const auto plain =
        select(form, QRect(0, 0, 800, 600), [&] { drag(form, QPoint(5, 5), QPoint(25, 15)); });
    EXPECT_EQ(plain, std::optional<QRect>(QRect(5, 5, 20, 10)));
}

// While dragging, the overlay shows by its pixels what will be kept: the
// rest dimmed, the size beside the pointer and the pixels under it enlarged.
TEST(RegionSelectorTest, DimmingReadOutAndMagnifierShowOnTheFrozenDesktop) {
    RegionSelector form;
    const QColor frozen(Qt::darkCyan);
    const auto region = select(form, QRect(0, 0, 800, 600), [&] {
        FrozenDesktopView* view = image(form);
        // Before any press the magnifier already follows the pointer, 16 pixels right of and below
        // it, while nothing is dimmed and no size is shown.
        sendMouse(view, QEvent::MouseMove, QPoint(100, 50));
        QImage shot = view->grab().toImage();
        EXPECT_EQ(shot.pixelColor(400, 300), frozen) << "nothing dimmed before the drag";
        EXPECT_TRUE(view->readoutArea().isEmpty()) << "no size before the drag";
        const QRect magnifier = view->magnifierArea();
        EXPECT_EQ(magnifier.topLeft(), QPoint(116, 66));
        EXPECT_EQ(shot.pixel(magnifier.topLeft()), FrozenDesktopView::MagnifierBorder);
        // Four pixels in from its corner the magnifier shows the enlarged frozen colour, not the
        // border.
        EXPECT_EQ(shot.pixelColor(magnifier.topLeft() + QPoint(4, 4)), frozen);

        sendMouse(view, QEvent::MouseButtonPress, QPoint(100, 50));
        sendMouse(view, QEvent::MouseMove, QPoint(300, 150));
        shot = view->grab().toImage();
        EXPECT_EQ(shot.pixelColor(200, 100), frozen) << "inside stays as it was";
        // Points left of, right of and above the selection lie outside it, so each channel must be
        // the frozen one scaled by DimAlpha out of 255, within 2 for rounding.
        for (const QPoint outside : {QPoint(50, 300), QPoint(700, 100), QPoint(200, 20)}) {
            const QColor dimmed = shot.pixelColor(outside);
            EXPECT_NEAR(dimmed.green(), frozen.green() * FrozenDesktopView::DimAlpha / 255, 2);
            EXPECT_NEAR(dimmed.blue(), frozen.blue() * FrozenDesktopView::DimAlpha / 255, 2);
        }
        const QRect readout = view->readoutArea();
        // The read-out starts 16 pixels right of and below the pointer at 300,150.
        EXPECT_EQ(readout.topLeft(), QPoint(316, 166));
        EXPECT_EQ(shot.pixel(readout.topLeft()), FrozenDesktopView::ReadoutBackground);
        // Counts bright pixels on the dark read-out; more than 20 shows that text was drawn,
        // without depending on the font.
        int light = 0;
        for (int y = readout.top(); y <= readout.bottom(); ++y)
            for (int x = readout.left(); x <= readout.right(); ++x)
                light += qGray(shot.pixel(x, y)) > 160;
        EXPECT_GT(light, 20) << "the size is written on it";
        sendMouse(view, QEvent::MouseButtonRelease, QPoint(300, 150));
    });
    EXPECT_EQ(region, std::optional<QRect>(QRect(100, 50, 200, 100)));
}

// A key press flagged as auto-repeat, like a hot key still held when the overlay opens, must not
// cancel the selection.
TEST(RegionSelectorTest, AKeyHeldFromTheHotKeyDoesNotCancel) {
    RegionSelector form;
    const auto region = select(form, QRect(0, 0, 800, 600), [&] {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier, QString(), true);
        QCoreApplication::sendEvent(&form, &repeat);
        EXPECT_TRUE(form.isVisible());
        drag(form, QPoint(5, 5), QPoint(25, 15));
    });
    EXPECT_EQ(region, std::optional<QRect>(QRect(5, 5, 20, 10)));
}

} // namespace
