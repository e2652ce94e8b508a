// The stand-ins for the screen, the hot keys and the windows behave like
// the X11 originals where the code above relies on it.

#include "platform/FakeGlobalHotKeys.h"
#include "platform/FakeScreenSource.h"
#include "platform/FakeWindowSystem.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Key symbols for F1 and F2; two distinct keys are all the hot-key test needs.
constexpr quint32 XK_F1 = 0xffbe;
constexpr quint32 XK_F2 = 0xffbf;

TEST(FakeScreenSource, GrabCopiesMonitorsGapsAndClipsLikeX11) {
    // A smaller monitor left of the primary one: the desktop has a gap
    // below it, black as on X11.
    FakeScreenSource screen({QRect(0, 0, 100, 80), QRect(-40, 0, 40, 50)});
    // The union of both monitors: x from -40 to 100 gives width 140, y from 0 to 80 gives height
    // 80.
    EXPECT_EQ(screen.virtualDesktop(), QRect(-40, 0, 140, 80));
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    screen.setMonitorImage(1, picture);

    QImage target(60, 70, QImage::Format_RGB32);
    target.fill(Qt::white);
    // From (-45, 40): 5 columns and the top row are off the desktop.
    ASSERT_TRUE(screen.grabInto(target, QPoint(0, 0), QRect(-45, -1, 60, 70)));
    // Maps desktop coordinates to target pixels: the grab starts at (-45, -1), so desktop (-40, 0)
    // is target pixel (5, 1).
    const auto at = [&](int x, int y) { return target.pixel(x + 45, y + 1); };
    // Pixels off the desktop keep the target's white, so the grab writes nothing there.
    EXPECT_EQ(target.pixel(0, 5), qRgb(255, 255, 255)) << "left of the desktop";
    EXPECT_EQ(target.pixel(10, 0), qRgb(255, 255, 255)) << "above it";
    // The 20 by 20 picture sits at monitor 1's top-left, covering x -40 to -21 and y 0 to 19;
    // (-20, 30) is just past it yet still on the monitor.
    EXPECT_EQ(at(-40, 0), qRgb(0, 255, 0)) << "the picture on monitor 1";
    EXPECT_EQ(at(-20, 30), FakeScreenSource::pattern(-20, 30)) << "beside the picture";
    // Monitor 1 ends at y 50 and x -10 lies left of monitor 0, so (-10, 60) is on neither monitor.
    EXPECT_EQ(at(-10, 60), qRgb(0, 0, 0)) << "the gap below monitor 1";
    // Desktop (14, 68) is the grab's last pixel, target (59, 69), inside monitor 0.
    EXPECT_EQ(at(14, 68), FakeScreenSource::pattern(14, 68));
    EXPECT_EQ(screen.grabs(), QList<QRect>{QRect(-45, -1, 60, 70)});

    // A failing grab returns false and leaves every target pixel as it was.
    screen.setFailing(true);
    const QImage before = target;
    EXPECT_FALSE(screen.grabInto(target, QPoint(), QRect(0, 0, 10, 10)));
    EXPECT_TRUE(target == before);
}

TEST(FakeGlobalHotKeys, RefusesLikeX11AndPressesReachTheId) {
    FakeGlobalHotKeys keys;
    QSignalSpy spy(&keys, &GlobalHotKeys::activated);
    keys.takeByOtherProgram(XK_F1, Qt::ControlModifier);

    // Ctrl+F1 is held by another program; Shift+F1 is free, then taken by id 1, so id 2 cannot
    // have it.
    EXPECT_FALSE(keys.registerKey(1, XK_F1, Qt::ControlModifier)) << "another program has it";
    EXPECT_TRUE(keys.registerKey(1, XK_F1, Qt::ShiftModifier));
    EXPECT_FALSE(keys.registerKey(2, XK_F1, Qt::ShiftModifier)) << "id 1 has it";
    EXPECT_FALSE(keys.registerKey(2, XK_F2, Qt::MetaModifier)) << "no hot key modifier";
    // Registering an id that already holds a key replaces its combination, and the old one becomes
    // free again.
    EXPECT_TRUE(keys.registerKey(1, XK_F2, Qt::AltModifier)) << "moves id 1";
    EXPECT_EQ(keys.registered().value(1), (FakeGlobalHotKeys::Combination{XK_F2, Qt::AltModifier}));
    // Refused calls count too: five calls, three of them refused.
    EXPECT_EQ(keys.registerCalls(), 5);

    EXPECT_FALSE(keys.press(XK_F1, Qt::ShiftModifier)) << "let go by the move";
    EXPECT_TRUE(keys.press(XK_F2, Qt::AltModifier));
    // Pressing by id emits activated just as the key press does; id 2 was never registered, so the
    // spy ends with two signals.
    EXPECT_TRUE(keys.press(1));
    EXPECT_FALSE(keys.press(2));
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);

    // Once the other program lets go, the combination is free for any id.
    keys.releaseByOtherProgram(XK_F1, Qt::ControlModifier);
    EXPECT_TRUE(keys.registerKey(2, XK_F1, Qt::ControlModifier));
    keys.unregisterKey(2);
    EXPECT_FALSE(keys.isRegistered(2));
}

TEST(FakeWindowSystem, AnswersLikeX11) {
    FakeWindowSystem windows;
    windows.addWindow(
        {1, QRect(10, 30, 200, 100), QRect(9, 10, 202, 121), 0, QStringLiteral("Below")});
    windows.addWindow(
        {2, QRect(100, 60, 200, 100), QRect(99, 40, 202, 121), 0, QStringLiteral("Above")});
    windows.addWindow({3, QRect(120, 70, 20, 10), QRect(), 2, QString()});

    // Later windows stack above earlier ones and a child above its parent, so the innermost
    // topmost hit wins.
    EXPECT_EQ(windows.windowAt(QPoint(125, 75)), 3u) << "the child";
    EXPECT_EQ(windows.windowAt(QPoint(150, 100)), 2u) << "the window above";
    // (150, 50) lies above window 2's client area but inside its frame, and the frame counts as
    // the window.
    EXPECT_EQ(windows.windowAt(QPoint(150, 50)), 2u) << "its title bar";
    // The second argument names a window to skip, so the search falls to the one beneath it.
    EXPECT_EQ(windows.windowAt(QPoint(150, 100), 2), 1u) << "looking through it";
    EXPECT_EQ(windows.windowAt(QPoint(125, 75), 3), 2u);
    EXPECT_EQ(windows.windowAt(QPoint(500, 500)), 0u);

    EXPECT_EQ(windows.frameRect(2), QRect(99, 40, 202, 121));
    // An empty frame falls back to the window's own rectangle, and an empty class to its parent's.
    EXPECT_EQ(windows.frameRect(3), QRect(120, 70, 20, 10));
    EXPECT_EQ(windows.windowClass(3), QStringLiteral("Above"));

    windows.removeWindow(2);
    // Removing a window takes its children along; window 1 is then the top hit at (150, 100).
    EXPECT_EQ(windows.frameRect(3), std::nullopt) << "children go with it";
    EXPECT_EQ(windows.windowAt(QPoint(150, 100)), 1u);
}

} // namespace
