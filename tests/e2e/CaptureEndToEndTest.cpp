/*
 * Captures the screen, the focused window and a picked child window through the hot keys of a
 * running program, and checks each resulting document against a screenshot taken just before.
 * Window geometry comes from xwininfo, and frameOf widens it by the frame extents the window
 * manager publishes. The fixture can write a settings file before start, waits until the hot keys
 * are held, and quits through the tray in TearDown. Documents are looked up by name in the
 * program's temporary folder.
 */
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
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Program = ProgramUnderTest;

// A window's area on the screen, as xwininfo reports it.
QRect areaOf(const QString& window) {
    // Each value is read with a regular expression on its label. A label missing from the output
    // yields an empty capture and so 0.
    const QString info =
        ProgramUnderTest::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto number = [&info](const char* label) {
        const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

// A top-level window with the frame the window manager drew around it.
QRect frameOf(const QString& window) {
    const QString extents =
        ProgramUnderTest::run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                        QStringLiteral("_NET_FRAME_EXTENTS")});
    // _NET_FRAME_EXTENTS lists left, right, top, bottom, so captures 1 and 3 grow the rectangle
    // left and up and captures 2 and 4 grow it right and down. For example, an area (200,160
    // 360×240) with extents 1,1,20,1 gives a frame of (199,140 362×262). Without the property
    // every capture is 0 and the frame equals the area.
    static const QRegularExpression numbers(
        QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const auto m = numbers.match(extents);
    return areaOf(window).adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(),
                                   m.captured(2).toInt(), m.captured(4).toInt());
}

class CaptureEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/capture-XXXXXX")};
    ProgramUnderTest program{home.path()};

    void SetUp() override { ASSERT_FALSE(TestEnvironment::display().isEmpty()); }

    // The settings text, if any, is written to the config file before start so the program finds
    // it on its first read. The call then waits until the program runs and holds its hot keys,
    // since a key sent earlier would be lost.
    void startWith(const QByteArray& ini = {}) {
        if (!ini.isEmpty()) {
            QDir().mkpath(QFileInfo(program.configFile()).absolutePath());
            QFile file(program.configFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitUntilStarted());
        ASSERT_TRUE(program.waitUntilHotKeysHeld());
    }

    QString document(const QString& name) const {
        return program.tempFolder() + QLatin1Char('/') + name;
    }

    ::testing::AssertionResult waitForFile(const QString& path) {
        return waitUntil([&] { return QFile::exists(path); }, path);
    }

    QImage captured(const QString& name) {
        const auto loaded = ImageFiles::loadImageFile(document(name));
        return loaded ? loaded->image : QImage();
    }

    // Nothing of a capture is left in the temporary folder but the capture
    // documents and the bitmap names the open tabs hold.
    // A capture leaves its document and nothing else: no bitmap per tab,
    // no picture file beside it.
    void expectNoLeftovers() {
        // Looks only at plain files in the temporary folder: any name matching pvt…bmp or ending
        // in .jpg fails the test, and the whole listing is printed.
        const QStringList files = QDir(program.tempFolder()).entryList(QDir::Files);
        EXPECT_TRUE(files.filter(QRegularExpression(QStringLiteral("^pvt.*\\.bmp$"))).isEmpty())
            << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(files.filter(QRegularExpression(QStringLiteral("\\.jpg$"))).isEmpty());
    }

    void TearDown() override {
        if (program.running()) {
            program.trayMenu(QStringLiteral("s"));
            program.waitForExit();
        }
    }
};

TEST_F(CaptureEndToEnd, DesktopHotKeyCapturesWhatIsOnTheScreen) {
    // The target window is opened before the program, so it is already on the screen the hot key
    // captures.
    TestWindow target(QRect(100, 120, 420, 300), QRect(40, 50, 120, 40));
    ASSERT_FALSE(target.window.isEmpty());
    startWith();
    // The baseline is taken after the screen has settled, and the capture must have its exact size
    // and a mean difference under 2.0.
    const QImage before = Program::steadyScreenshot();

    Program::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F2")});
    ASSERT_TRUE(waitForFile(document(QStringLiteral("screen01.pvt"))));
    const QImage shot = captured(QStringLiteral("screen01.pvt"));
    ASSERT_EQ(shot.size(), before.size());
    EXPECT_LT(meanDifference(shot, before), 2.0) << "the desktop as the screen showed it";
    EXPECT_TRUE(program.waitForMainWindow(true)) << "the new tab comes to the front";
    expectNoLeftovers();
}

TEST_F(CaptureEndToEnd, WindowHotKeyCapturesTheFocusedWindowWithItsFrame) {
    startWith();
    TestWindow target(QRect(200, 160, 360, 240), QRect(30, 30, 100, 36));
    ASSERT_FALSE(target.window.isEmpty());
    Program::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), target.window});
    ASSERT_TRUE(waitUntil([&] { return XProbe().activeWindow() == target.window.toUInt(); },
                          QStringLiteral("the target window active")));
    // The frame is measured only after the window is active, because the expected picture must
    // show the focused title bar.
    const QRect frame = frameOf(target.window);
    // Its title bar repainted in the colours of the focused window.
    const QImage before = Program::steadyScreenshot(frame);
    // A document of that name is already there: the next number is used.
    QFile(document(QStringLiteral("screen01.pvt"))).open(QIODevice::WriteOnly);

    Program::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F1")});
    ASSERT_TRUE(waitForFile(document(QStringLiteral("screen02.pvt"))));
    const QImage shot = captured(QStringLiteral("screen02.pvt"));
    EXPECT_EQ(shot.size(), frame.size()) << "the window with the frame of the window manager";
    // A frame taller than the 240-pixel client area shows the window manager added a title bar, so
    // the capture must include decorations.
    EXPECT_GT(frame.height(), 240) << "openbox adds a title bar";
    // Pixels are compared only when the sizes agree; a size mismatch has already failed the line
    // above.
    if (shot.size() == before.size()) {
        EXPECT_LT(meanDifference(shot, before), 2.0);
    }
}

TEST_F(CaptureEndToEnd, PickerCapturesAChildWindowAloneAndEscCapturesNothing) {
    // The settings are written before start so the window picker is in effect for the hot key.
    startWith("[General]\nSelectWindow=1\n");
    TestWindow target(QRect(300, 200, 400, 300), QRect(60, 80, 150, 50));
    ASSERT_FALSE(target.window.isEmpty());
    const QString picker = QStringLiteral("Select Window");

    // Esc: no capture, and the main window stays hidden.
    Program::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F1")});
    ASSERT_TRUE(program.waitForWindow(picker)) << "the picker is up and holds its keys";
    Program::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return !program.windowShown(picker); }, "the picker gone"));
    // Checks the condition keeps holding over a period, not once, so a late capture, window or
    // message would still fail the test.
    EXPECT_TRUE(staysTrue(
        [&] {
            return !QFile::exists(document(QStringLiteral("screen01.pvt"))) &&
                   !program.mainWindowVisible() && !program.dialogShown();
        },
        QStringLiteral("without a capture, a window or a message")));
    expectNoLeftovers();

    // Space over the child: exactly the child's area.
    const QRect child = areaOf(target.child);
    // The reference is the child's own rectangle cut from a full screenshot, and the pointer then
    // goes to its centre so the picker sees the child under it.
    const QImage before = Program::screenshot().copy(child);
    Program::xdotool({QStringLiteral("mousemove"), QString::number(child.center().x()),
                      QString::number(child.center().y())});
    Program::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F1")});
    ASSERT_TRUE(program.waitForWindow(picker));
    Program::xdotool({QStringLiteral("key"), QStringLiteral("space")});
    ASSERT_TRUE(waitForFile(document(QStringLiteral("screen01.pvt"))));
    const QImage shot = captured(QStringLiteral("screen01.pvt"));
    EXPECT_EQ(shot.size(), child.size());
    if (shot.size() == before.size()) {
        EXPECT_LT(meanDifference(shot, before), 2.0);
    }
    expectNoLeftovers();
}

} // namespace
