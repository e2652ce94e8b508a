// Window queries against openbox in the shared test session.

#include "X11TestSupport.h"

namespace {

// --- Windows ----------------------------------------------------------------

class X11WindowSystemTest : public X11Test {
protected:
    // The base SetUp checks the session and takes Qt's connection, and each test then gets a fresh
    // WindowSystem.
    void SetUp() override {
        X11Test::SetUp();
        windows = createX11WindowSystem();
        ASSERT_TRUE(windows);
    }
    std::unique_ptr<WindowSystem> windows;
};

TEST_F(X11WindowSystemTest, ActiveWindowAndPointer) {
    TestWindow window(QRect(150, 120, 300, 200), QRect(20, 20, 60, 30));
    ASSERT_TRUE(window.valid());
    // --sync waits until the window is active, so activeWindow can be checked immediately.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(window.window)});
    EXPECT_EQ(windows->activeWindow(), window.window);

    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("123"),
             QStringLiteral("45")});
    EXPECT_EQ(windows->pointer(), QPoint(123, 45));
}

TEST_F(X11WindowSystemTest, FrameRectOfClientHasTheFrameAndOfChildItsArea) {
    auto window = std::make_unique<TestWindow>(QRect(200, 150, 300, 200), QRect(40, 50, 70, 25));
    ASSERT_TRUE(window->valid());
    const QRect client = xwininfoRect(window->window);
    const QList<int> extents = frameExtents(window->window);
    ASSERT_EQ(extents.size(), 4);
    // _NET_FRAME_EXTENTS is left, right, top, bottom, so the frame grows left by extents[0], up by
    // extents[2], right by extents[1] and down by extents[3]. For example, extents 1, 1, 20, 1
    // turn a 300x200 client into 302x221.
    const QRect frame = client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    EXPECT_GT(frame.height(), client.height()) << "openbox draws a title bar";
    EXPECT_EQ(windows->frameRect(window->window), frame);
    EXPECT_EQ(frame, xwininfoRect(xwininfoParent(window->window))) << "openbox's frame window";

    const quint32 child = window->child;
    // A child's frameRect is its own area, placed at its offset inside the client.
    EXPECT_EQ(windows->frameRect(child), QRect(client.topLeft() + QPoint(40, 50), QSize(70, 25)));

    window.reset();
    // Once the test window is destroyed, frameRect of its child is expected to give nothing; up to
    // 5 seconds are allowed for that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows->frameRect(child); }, 5000)) << "gone";
}

TEST_F(X11WindowSystemTest, WindowAtFindsTheDeepestWindowAndTheClientOfATitleBar) {
    TestWindow window(QRect(250, 180, 300, 200), QRect(100, 80, 60, 30));
    ASSERT_TRUE(window.valid());
    const QRect client = xwininfoRect(window.window);
    const QList<int> extents = frameExtents(window.window);
    ASSERT_EQ(extents.size(), 4);

    // The child covers client points 100 to 159 across and 80 to 109 down, so (110, 90) and the
    // corner (159, 109) hit it, while (160, 110) falls back to the client.
    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(110, 90)), window.child);
    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(10, 10)), window.window);
    EXPECT_EQ(windows->windowAt(client.topLeft()), window.window);
    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(159, 109)), window.child) << "corner";
    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(160, 110)), window.window) << "past it";
    // Points on the title bar, half the top extent above the client or just below the frame's top,
    // are expected to report the client and not the frame.
    EXPECT_EQ(windows->windowAt(QPoint(client.center().x(), client.top() - extents[2] / 2)),
              window.window)
        << "title bar";
    EXPECT_EQ(windows->windowAt(QPoint(client.left() + 5, client.top() - extents[2] + 1)),
              window.window)
        << "title bar's window icon";
    // A point that no window covers is expected to give 0.
    EXPECT_EQ(windows->windowAt(QPoint(1500, 500)), 0u) << "the desktop";
}

TEST_F(X11WindowSystemTest, WindowAtLooksThroughTheIgnoredWindowAndItsFrame) {
    TestWindow below(QRect(100, 100, 400, 300), QRect(300, 200, 50, 50), QStringLiteral("below"));
    TestWindow above(QRect(300, 250, 400, 300), QRect(20, 20, 60, 40), QStringLiteral("above"));
    ASSERT_TRUE(below.valid() && above.valid());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(above.window)});
    const QRect a = xwininfoRect(above.window);
    const QList<int> extents = frameExtents(above.window);
    ASSERT_EQ(extents.size(), 4);

    // The point lies inside the upper window and, given the two windows' placement, over the lower
    // one too; passing above.window as the window to ignore must reveal below.
    const QPoint overBoth = a.topLeft() + QPoint(100, 20);
    ASSERT_EQ(windows->windowAt(overBoth), above.window);
    EXPECT_EQ(windows->windowAt(overBoth, above.window), below.window);
    const QPoint titleOverBelow(a.left() + 100, a.top() - extents[2] / 2);
    // Ignoring a window also skips its frame, so its title bar does not hide the window
    // underneath.
    EXPECT_EQ(windows->windowAt(titleOverBelow, above.window), below.window) << "frame too";
    // Ignoring only the child leaves the client that contains it.
    EXPECT_EQ(windows->windowAt(a.topLeft() + QPoint(30, 30), above.child), above.window);
    // Near the upper window's bottom-right corner, nothing lies beneath it but the desktop.
    EXPECT_EQ(windows->windowAt(a.bottomRight() - QPoint(10, 10), above.window), 0u);
}

TEST_F(X11WindowSystemTest, WindowClassOfWindowChildAndFrame) {
    TestWindow window(QRect(200, 200, 200, 150), QRect(10, 10, 40, 20));
    ASSERT_TRUE(window.valid());
    EXPECT_EQ(windows->windowClass(window.window), QStringLiteral("PvTest"));
    // A child without its own class is expected to report its parent's, and a frame is expected to
    // report its client's.
    EXPECT_EQ(windows->windowClass(window.child), QStringLiteral("PvTest")) << "from its parent";
    EXPECT_EQ(windows->windowClass(xwininfoParent(window.window)), QStringLiteral("PvTest"))
        << "a frame names its client's";
    const xcb_screen_t* screen = X11Support::screen(connection, X11Support::defaultScreenNumber());
    // The root window and an id with no window behind it both give an empty class.
    EXPECT_EQ(windows->windowClass(screen->root), QString());
    EXPECT_EQ(windows->windowClass(0x7ffffff0), QString()) << "no such window";
}

} // namespace
