// The waits the X tests stand on, against the test session's window manager.

#include "WaitFor.h"
#include "TestEnvironment.h"
#include "XProbe.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

TEST(WaitFor, SaysWhatItAwaitedAndForHowLong) {
    QElapsedTimer timer;
    timer.start();
    const auto result = waitUntil([] { return false; }, QStringLiteral("the moon"), 100);
    EXPECT_FALSE(result);
    EXPECT_STREQ(result.message(), "waited 100 ms in vain for the moon");
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST(WaitFor, StaysTrueCatchesAChangeWhileSettlingAndKeepsEventsFlowing) {
    bool hidden = true;
    QTimer::singleShot(50, [&] { hidden = false; });
    const auto result = staysTrue([&] { return hidden; }, QStringLiteral("hidden"), 1000);
    EXPECT_FALSE(result);
    EXPECT_TRUE(std::string(result.message()).starts_with("no longer hidden after "));

    bool still = true;
    EXPECT_TRUE(staysTrue([&] { return still; }, QStringLiteral("still")));
}

class WindowManagerWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
        ASSERT_TRUE(x.connected());
        widget.setWindowTitle(QStringLiteral("wait test"));
        widget.setGeometry(300, 200, 240, 160);
    }
    XProbe x;
    QWidget widget;
};

// Freshly shown windows are where requests to the window manager get lost,
// above all a window shown again after it was hidden: minimizing counts
// only once the window is managed.
TEST_F(WindowManagerWait, MinimizeSentOnceManagedLandsOnAWindowShownAgain) {
    widget.show();
    const quint32 id = quint32(widget.winId());
    ASSERT_TRUE(waitUntilManaged(id));
    widget.hide();
    ASSERT_TRUE(waitUntil([&] { return !x.viewable(id); }, QStringLiteral("unmapped")));
    EXPECT_FALSE(x.managed(id));

    widget.show();
    ASSERT_TRUE(waitUntilManaged(id));
    EXPECT_FALSE(x.minimized(id));
    xdotool({QStringLiteral("windowminimize"), QString::number(id)});
    EXPECT_TRUE(waitUntilMinimized(id));
    EXPECT_TRUE(waitUntil([&] { return widget.isMinimized(); }, QStringLiteral("Qt told")));
}

// With no settle time at all, only the round trip through the window
// manager can show that the request it was sent has taken effect.
TEST_F(WindowManagerWait, StaysTrueWaitsForTheWindowManagerToCatchUp) {
    widget.show();
    const quint32 id = quint32(widget.winId());
    ASSERT_TRUE(waitUntilManaged(id));
    xdotool({QStringLiteral("windowminimize"), QString::number(id)});
    EXPECT_FALSE(staysTrue([&] { return !x.minimized(id); }, QStringLiteral("shown"), 0));
    EXPECT_TRUE(x.syncWithWindowManager()) << "the window manager answers frame-extent requests";
}

} // namespace
