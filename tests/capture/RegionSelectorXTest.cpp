/*
 * Checks the overlay on a real X display under a window manager, with another of the program's
 * windows active before it opens. xdotool plays keys or a mouse drag once the overlay reports that
 * it holds the keyboard. Escape and a letter cancel with nullopt, and a real drag returns its
 * region offset by the virtual desktop's top-left.
 */
#include "capture/RegionSelector.h"

#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Plays the user with xdotool on the real display once the overlay holds
// the keyboard, and returns what the overlay chose.
std::optional<QRect> selectWithXdotool(const QStringList& arguments) {
    // Another window of ours in front, as the main window may be.
    QWidget other;
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));

    RegionSelector form;
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QImage frozen(desktop.size(), QImage::Format_RGB32);
    frozen.fill(Qt::darkMagenta);
    QProcess xdotool;
    QTimer::singleShot(0, &form, [&] {
        // xdotool starts only once the keyboard is grabbed, waiting up to 15 seconds, so its
        // events cannot go to the other window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.keyboardGrabbed(); }, 15000));
        xdotool.start(QStringLiteral("xdotool"), arguments);
    });
    QTimer::singleShot(30000, &form, [&form] {
        if (form.isVisible()) {
            ADD_FAILURE() << "the overlay is still open";
            form.reject();
        }
    });
    const auto region = form.selectRegion(frozen, desktop);
    // Waits for xdotool to exit before the QProcess goes out of scope.
    xdotool.waitForFinished();
    return region;
}

TEST(RegionSelectorXTest, KeysReachTheOverlayUnderTheWindowManager) {
    ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    for (const char* key : {"Escape", "a"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(selectWithXdotool({QStringLiteral("key"), QLatin1String(key)}), std::nullopt);
    }
}

TEST(RegionSelectorXTest, ARealDragSelectsTheRegion) {
    ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    const auto region = selectWithXdotool(
        QStringLiteral("mousemove 100 80 mousedown 1 mousemove 180 130 mousemove 250 180 "
                       "mouseup 1")
            .split(QLatin1Char(' ')));
    // The drag from 100,80 to 250,180 gives 250 - 100 = 150 by 180 - 80 = 100, placed at the press
    // point from the desktop's origin.
    const QPoint origin = QGuiApplication::primaryScreen()->virtualGeometry().topLeft();
    EXPECT_EQ(region, std::optional<QRect>(QRect(origin + QPoint(100, 80), QSize(150, 100))));
}

} // namespace
