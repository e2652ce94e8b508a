#include "ProgramUnderTest.h"
#include "TestEnvironment.h"
#include "TestImages.h"
#include "TestWindow.h"
#include "WaitFor.h"
#include "XProbe.h"
#include "document/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Desktop capture with "Select size" on: Ctrl+F2 freezes the desktop in a
// full-screen overlay, a drag with the left button chooses the part kept,
// and any key gives up.

namespace {

using Program = ProgramUnderTest;

class RegionCaptureEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/region-XXXXXX")};
    ProgramUnderTest program{home.path()};

    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty());
        QDir().mkpath(QFileInfo(program.configFile()).absolutePath());
        QFile config(program.configFile());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[General]\nSelectScreenSize=1\n");
        config.close();
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitUntilStarted());
        ASSERT_TRUE(program.waitUntilHotKeysHeld());
    }

    void TearDown() override {
        if (program.running()) {
            program.trayMenu(QStringLiteral("s"));
            program.waitForExit();
        }
    }

    // Ctrl+F2, then the overlay: borderless, over the whole screen, holding
    // the keyboard.
    ::testing::AssertionResult openOverlay() {
        Program::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F2")});
        XProbe x;
        return waitUntil(
            [&] {
                const auto overlay = program.fullScreenWindow();
                return overlay && (x.inputFocus() == *overlay || x.keyboardGrabbed());
            },
            QStringLiteral("the overlay over the whole screen with the keyboard"));
    }

    static void pointer(const QPoint& at, const char* button = nullptr) {
        // Handled by the server when xdotool returns; no --sync, which
        // waits for ever on a move to where the pointer already is.
        Program::xdotool(
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        if (button)
            Program::xdotool({QLatin1String(button), QStringLiteral("1")});
    }

    static void drag(const QPoint& from, const QPoint& to) {
        pointer(from, "mousedown");
        pointer((from + to) / 2);
        pointer(to);
        pointer(to, "mouseup");
    }

    QString document(const QString& name) const {
        return program.tempFolder() + QLatin1Char('/') + name;
    }

    QStringList tempFiles() const { return QDir(program.tempFolder()).entryList(QDir::Files); }
};

// The offset at which the capture matches the screen best, within two
// pixels each way: (0, 0) when the region is exactly the one dragged.
QPoint bestOffset(const QImage& shot, const QImage& screen, const QRect& area, double* difference) {
    QPoint best;
    *difference = 1e9;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const double d = meanDifference(shot, screen.copy(area.translated(dx, dy)));
            if (d < *difference) {
                *difference = d;
                best = QPoint(dx, dy);
            }
        }
    return best;
}

TEST_F(RegionCaptureEndToEnd, DragFromBottomRightToTopLeftCapturesThatArea) {
    TestWindow target(QRect(400, 260, 480, 360), QRect(60, 80, 150, 50));
    ASSERT_FALSE(target.window.isEmpty());
    const QRect client = XProbe().area(target.window.toUInt());

    struct Case {
        const char* name;
        QPoint from, to; // in the test window
        QRect area;      // what is kept
    };
    // Across the quadrants' edges and the child, so an area off by a pixel
    // shows at every edge.
    const Case cases[] = {
        {"bottom-right to top-left", {410, 300}, {40, 50}, QRect(40, 50, 370, 250)},
        {"1 x 1 keeps the smallest region", {241, 181}, {240, 180}, QRect(240, 180, 4, 4)},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program::xdotool(
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), target.window});
        const QImage screen = Program::steadyScreenshot();

        ASSERT_TRUE(openOverlay());
        drag(client.topLeft() + c.from, client.topLeft() + c.to);
        const QString name = QStringLiteral("screen%1.pvt").arg(++number, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(document(name)); }, name));
        ASSERT_TRUE(program.waitForMainWindow(true)) << "the new tab comes to the front";
        const auto loaded = ImageFiles::loadImageFile(document(name));
        ASSERT_TRUE(loaded.has_value());
        const QRect area = c.area.translated(client.topLeft());
        ASSERT_EQ(loaded->image.size(), area.size());
        double difference = 0;
        const QPoint offset = bestOffset(loaded->image, screen, area, &difference);
        EXPECT_TRUE(offset.isNull()) << "best match " << offset.x() << ", " << offset.y() << " off";
        EXPECT_LT(difference, 2.0) << "the frozen desktop, as the screen showed it";
    }
}

TEST_F(RegionCaptureEndToEnd, AnyKeyCancelsBeforeOrDuringTheDragLeavingNothing) {
    struct Case {
        const char* name;
        bool dragging;
        const char* key;
    };
    for (const Case& c :
         {Case{"Esc before the drag", false, "Escape"}, Case{"Esc during the drag", true, "Escape"},
          Case{"another key", false, "a"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openOverlay());
        if (c.dragging) {
            pointer(QPoint(500, 400), "mousedown");
            pointer(QPoint(700, 520));
        }
        Program::xdotool({QStringLiteral("key"), QLatin1String(c.key)});
        if (c.dragging)
            pointer(QPoint(700, 520), "mouseup");
        // Generous: once the box took 10 s under seven parallel compilers.
        ASSERT_TRUE(program.waitForDialog(30000)) << "Cropping Aborted";
        EXPECT_FALSE(program.fullScreenWindow()) << "the overlay closed";
        Program::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        // The box takes its time to close on a busy machine; what must hold
        // afterwards is that nothing of the capture was left behind.
        ASSERT_TRUE(waitUntil([&] { return !program.dialogShown(); }, "the box closed", 30000));
        EXPECT_TRUE(staysTrue(
            [&] { return !program.dialogShown() && tempFiles().isEmpty(); },
            QStringLiteral("without a message, a capture document or the frozen desktop")))
            << tempFiles().join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
