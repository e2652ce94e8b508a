/*
 * Drives screen capture end to end through the main window, with a fake screen, a fake window
 * system and fake global hot keys in place of the desktop. Each test presses a hot key or triggers
 * a command, then checks the tabs, the document files in a temporary folder, the prompter's
 * messages and the busy flags. Timers started before a blocking press or trigger act on the
 * picker, the region overlay or a modal dialog while that call is still running. RegionCaptureTest
 * turns on region selection and drags over the overlay, and WaylandCaptureTest adds a window
 * system that lists no windows and a screen that can fail.
 */
#include "app/CaptureCommands.h"
#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "TestImages.h"
#include "app/CropMode.h"
#include "capture/HotKeyRegistration.h"
#include "capture/RegionSelector.h"
#include "capture/WindowPicker.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "platform/DesktopShell.h"
#include "platform/FakeGlobalHotKeys.h"
#include "platform/FakeScreenSource.h"
#include "platform/FakeWindowSystem.h"
#include "settings/Preferences.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Shell stub whose open() reports success for any URL and does nothing else.
class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

// Ids the main window gives its capture keys, and the picker its own.
enum { WindowKey = 1, DesktopKey = 2, BrowserKey = 3, PickSpace = 101, PickEsc = 103 };

// Each test gets a fresh fixture, so the temporary folder, the fakes and the window start empty.
class CaptureCommandsTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    // One monitor of 320x200, so a desktop capture is expected to be exactly that size.
    FakeScreenSource screen{{QRect(0, 0, 320, 200)}};
    FakeWindowSystem windows;
    FakeGlobalHotKeys keys;
    std::unique_ptr<MainWindow> main;

    // Runs before each test; the fakes are filled before the main window is built, and the hot
    // keys are loaded last.
    void SetUp() override {
        // Flat colour areas, as screens mostly are: JPEG keeps them close.
        screen.setPixels(
            [](int x, int y) { return qRgb(x < 160 ? 200 : 40, y < 100 ? 90 : 180, 120); });
        // The second rectangle is what a window capture grabs:
        // WindowKeyCapturesTheFocusedWindowWithItsFrame expects 108x84 at (36, 10) for this
        // window.
        windows.addWindow(
            {7, QRect(40, 30, 100, 60), QRect(36, 10, 108, 84), 0, QStringLiteral("XTerm")});
        // Lies at x 60..90, y 50..70, inside window 7; a pointer at (70, 55) falls on it.
        windows.addWindow({8, QRect(60, 50, 30, 20), QRect(), 7, QString()}); // a button inside it
        windows.setActiveWindow(7);
        // The documents folder is the temporary path with a trailing slash, so the capture files
        // land where temporaryFiles() lists them.
        main = std::make_unique<MainWindow>(MainWindow::Services{prompter,
                                                                 prefs,
                                                                 shell,
                                                                 HelpLinks{},
                                                                 {},
                                                                 temp.path() + QLatin1Char('/'),
                                                                 &screen,
                                                                 &windows,
                                                                 &keys});
        main->loadHotKeys();
    }

    // Path of the n-th numbered document, padded to two digits: n = 1 gives screen01.pvt and n =
    // 12 gives screen12.pvt.
    QString document(int n) const {
        return temp.filePath(QStringLiteral("screen%1.pvt").arg(n, 2, 10, QLatin1Char('0')));
    }
    // Lists only plain files, so any stray grab file or JPEG shows up in the comparison.
    QStringList temporaryFiles() const { return QDir(temp.path()).entryList(QDir::Files); }
};

TEST_F(CaptureCommandsTest, HotKeysAreRegisteredFromThePreferences) {
    EXPECT_TRUE(keys.isRegistered(WindowKey));
    // The streamed text names the key this keysym stands for.
    EXPECT_EQ(keys.registered().value(DesktopKey).keysym, 0xffbfu) << "F2";
    EXPECT_EQ(keys.registered().value(DesktopKey).modifiers, Qt::ControlModifier);
    EXPECT_TRUE(keys.isRegistered(BrowserKey));
    EXPECT_FALSE(keys.isRegistered(PickSpace)) << "Space is ours only while the picker shows";
    // The title lists all three capture keys, built from the same preferences as the
    // registrations.
    EXPECT_EQ(main->windowTitle(),
              QStringLiteral("Pictavo v2.0 (Foreground Window - Ctrl+F1, Desktop - Ctrl+F2, "
                             "Chromium Content - Ctrl+F3)"));
}

// A single press is expected to complete the capture before press() returns, since every check
// follows it directly.
TEST_F(CaptureCommandsTest, DesktopKeyMakesATabOfTheScreen) {
    ASSERT_TRUE(keys.press(DesktopKey));
    ASSERT_EQ(main->tabs().count(), 1);
    EXPECT_TRUE(QFile::exists(document(1)));
    EXPECT_TRUE(main->files().RunFiles.contains(document(1)));
    // The new document's page is expected at index 1 of imagePages, one past index 0.
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "imagePages")->tabText(1),
              QStringLiteral("screen01"));
    const QImage shot = main->tabs().at(0)->workImage();
    ASSERT_EQ(shot.size(), QSize(320, 200));
    // A mean per-pixel difference of at most 2 leaves room for the loss of lossy storage on the
    // flat areas.
    EXPECT_LE(meanDifference(shot, screen.screen()), 2.0);
    EXPECT_FALSE(main->busy().Capturing);
    // Polls for up to 2000 ms, because the window is expected to come forward only after the
    // capture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->isVisible(); }, 2000))
        << "the window comes forward";
    EXPECT_EQ(temporaryFiles(), QStringList{QStringLiteral("screen01.pvt")})
        << "no grab file, no JPEG";
}

// With window 7 active, the grab is its outer 108x84 rectangle; with no active window the capture
// falls back to the whole 320x200 desktop.
TEST_F(CaptureCommandsTest, WindowKeyCapturesTheFocusedWindowWithItsFrame) {
    ASSERT_TRUE(keys.press(WindowKey));
    ASSERT_EQ(main->tabs().count(), 1);
    EXPECT_EQ(main->tabs().at(0)->workImage().size(), QSize(108, 84));
    EXPECT_EQ(screen.grabs().last(), QRect(36, 10, 108, 84));

    windows.setActiveWindow(0); // no window in front: the desktop
    ASSERT_TRUE(keys.press(WindowKey));
    EXPECT_EQ(main->tabs().at(1)->workImage().size(), QSize(320, 200));
}

// Three presses make screen01 to screen03; a file made by hand as screen04 is then skipped, so the
// fourth press writes screen05, whose page is at index 4.
TEST_F(CaptureCommandsTest, DocumentsAreNumberedByPagesAndSkipNamesInUse) {
    for (int i = 0; i < 3; ++i)
        keys.press(DesktopKey);
    QFile(document(4)).open(QIODevice::WriteOnly);
    keys.press(DesktopKey);
    EXPECT_TRUE(QFile::exists(document(5)));
    EXPECT_EQ(control<QTabWidget>(*main->centralWidget(), "imagePages")->tabText(4),
              QStringLiteral("screen05"));
}

// The pointer to member sets each busy flag in turn; while either is set, both hot keys and the
// CaptureWindow command are expected to make neither a tab nor a file.
TEST_F(CaptureCommandsTest, NoCaptureWhileSendingOrDuringAStartupQuestion) {
    for (bool BusyFlags::*busy : {&BusyFlags::Sending, &BusyFlags::StartupPrompt}) {
        main->busy().*busy = true;
        keys.press(WindowKey);
        keys.press(DesktopKey);
        main->commands().action(Command::CaptureWindow)->trigger();
        main->busy().*busy = false;
    }
    EXPECT_TRUE(main->tabs().count() == 0);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// The active window is XTerm, so the browser key is expected to give exactly one message and no
// tab or file.
TEST_F(CaptureCommandsTest, BrowserKeyOverAnotherProgramSaysSoAndLeavesNothing) {
    keys.press(BrowserKey);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("The foreground application is not Chromium!")});
    EXPECT_TRUE(main->tabs().count() == 0);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// With a Chromium window in front no tab, file or "not Chromium" message is expected, and
// Capturing must be clear again once press() returns.
TEST_F(CaptureCommandsTest, BrowserKeyOverChromiumLeavesNothingBehind) {
    windows.addWindow({9, QRect(0, 0, 300, 200), QRect(), 0, QStringLiteral("Chromium")});
    windows.setActiveWindow(9);
    keys.press(BrowserKey);
    EXPECT_TRUE(main->tabs().count() == 0);
    EXPECT_FALSE(
        prompter.texts().contains(QStringLiteral("The foreground application is not Chromium!")));
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_FALSE(main->busy().Capturing);
}

// The pointer at (70, 55) lies on child window 8, so the picker is expected to capture only that
// 30x20 button.
TEST_F(CaptureCommandsTest, PickerCapturesTheChildUnderThePointer) {
    windows.setPointer(QPoint(70, 55));
    int tabsDuringPick = -1;
    // While the picker waits, a second capture is refused, then Space picks.
    QTimer::singleShot(100, [&] {
        EXPECT_TRUE(main->captures().windowPicker()->isVisible());
        EXPECT_TRUE(keys.isRegistered(PickSpace));
        EXPECT_TRUE(main->isHidden()) << "the Capture button hides the window first";
        keys.press(DesktopKey);
        tabsDuringPick = int(main->tabs().count());
        keys.press(PickSpace);
    });
    main->show();
    main->commands().action(Command::CaptureWindow)->trigger();
    EXPECT_EQ(tabsDuringPick, 0) << "a capture is running";
    ASSERT_EQ(main->tabs().count(), 1);
    EXPECT_EQ(main->tabs().at(0)->workImage().size(), QSize(30, 20)) << "the button alone";
    // PickSpace is registered only while the picker shows and must be released after the pick.
    EXPECT_FALSE(keys.isRegistered(PickSpace)) << "Space goes back to the other programs";
    EXPECT_EQ(main->captures().windowPicker()->geometry(), QRect(60, 50, 30, 20))
        << "the frame sat on the button";
}

// SelectWindow makes the window key open the picker; Esc from the timer then ends it with no tab
// or file, and the window stays hidden.
TEST_F(CaptureCommandsTest, EscEndsThePickerWithoutACapture) {
    prefs.SelectWindow = true;
    windows.setPointer(QPoint(70, 55));
    QTimer::singleShot(100, [&] { keys.press(PickEsc); });
    keys.press(WindowKey);
    EXPECT_TRUE(main->tabs().count() == 0);
    EXPECT_FALSE(main->busy().Capturing);
    EXPECT_TRUE(main->isHidden());
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// exec() blocks until the dialog closes; the timer presses the desktop key 50 ms in, and the
// capture is expected to close the dialog so exec() returns with one tab made.
TEST_F(CaptureCommandsTest, ACaptureClosesAModalDialogOfTheProgram) {
    QDialog dialog(main.get());
    QTimer::singleShot(50, [&] { keys.press(DesktopKey); });
    dialog.exec();
    EXPECT_EQ(main->tabs().count(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

namespace {

// "Select size": the desktop key shows the frozen desktop and the user drags
// a region out of it, here through the overlay's own mouse handlers.
class RegionCaptureTest : public CaptureCommandsTest {
protected:
    // Same setup as the base fixture, plus the preference that makes the desktop key open the
    // region overlay.
    void SetUp() override {
        CaptureCommandsTest::SetUp();
        prefs.SelectScreenSize = true;
    }
    // Sends one mouse event to the overlay's Image1 widget, with the position local to that
    // widget.
    void send(QEvent::Type type, QPoint at) {
        auto* image = control<QWidget>(*main->captures().regionSelector(), "Image1");
        // The overlay asks the window system where the pointer is.
        windows.setPointer(main->captures().regionSelector()->geometry().topLeft() + at);
        // Press and release carry LeftButton as the changing button and a move carries none; the
        // held buttons are LeftButton except after the release.
        QMouseEvent event(type, QPointF(at), QPointF(image->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(image, &event);
    }
    // The desktop key, and once the overlay is up a drag over it.
    void captureDragging(QPoint from, QPoint to) {
        // The drag must run from a timer, because keys.press() does not return while the overlay
        // waits.
        QTimer::singleShot(50, [=] {
            EXPECT_TRUE(main->captures().regionSelector()->isVisible());
            send(QEvent::MouseButtonPress, from);
            send(QEvent::MouseMove, (from + to) / 2);
            send(QEvent::MouseMove, to);
            send(QEvent::MouseButtonRelease, to);
        });
        keys.press(DesktopKey);
    }
};

// A drag from (200, 150) back to (40, 30) is expected to give the 160x120 region at (40, 30), cut
// from the picture read before the overlay showed.
TEST_F(RegionCaptureTest, TheRegionComesFromTheFrozenDesktopAndDrawingResumes) {
    const QImage frozen = screen.screen();
    // Crop is switched on first, so the test can check that the mode is back at Draw after the
    // capture.
    main->commands().action(Command::Crop)->trigger();
    captureDragging({200, 150}, {40, 30}); // bottom-right to top-left
    ASSERT_EQ(main->tabs().count(), 1);
    const QImage shot = main->tabs().at(0)->workImage();
    ASSERT_EQ(shot.size(), QSize(160, 120));
    EXPECT_LE(meanDifference(shot, frozen.copy(40, 30, 160, 120)), 2.0);
    EXPECT_EQ(screen.grabs().size(), 1) << "the screen is read once, before the overlay";
    EXPECT_EQ(main->cropMode().mode(), CropMode::Draw);
    EXPECT_EQ(temporaryFiles(), QStringList{QStringLiteral("screen01.pvt")});
}

// A 1x1 drag from (100, 100) to (101, 101) is still expected to give a 4x4 picture.
TEST_F(RegionCaptureTest, ATinyDragStillGivesTheSmallestRegion) {
    captureDragging({100, 100}, {101, 101});
    ASSERT_EQ(main->tabs().count(), 1);
    EXPECT_EQ(main->tabs().at(0)->workImage().size(), QSize(4, 4));
}

// Escape on the overlay is expected to give "Cropping Aborted" and leave no tab, no file and
// Capturing clear.
TEST_F(RegionCaptureTest, AKeyCancelsWithAMessageAndLeavesNothing) {
    QTimer::singleShot(50,
                       [&] { QTest::keyClick(main->captures().regionSelector(), Qt::Key_Escape); });
    keys.press(DesktopKey);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Cropping Aborted")});
    EXPECT_EQ(main->tabs().count(), 0);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_FALSE(main->busy().Capturing);
}

// The second monitor spans x -300..0, so the desktop runs from x -300 to 320 and the overlay's
// top-left sits at (-300, 0); overlay x 10..110 is desktop x -290..-190, and the 100x50 region is
// cut at (10, 40) of the frozen picture.
TEST_F(RegionCaptureTest, AMonitorLeftOfThePrimaryGivesTrueDesktopPositions) {
    screen.setMonitors({QRect(0, 0, 320, 200), QRect(-300, 20, 300, 180)});
    const QImage frozen = screen.screen(); // from (-300, 0)
    captureDragging({10, 40}, {110, 90});  // overlay positions: desktop x -290 .. -190
    ASSERT_EQ(main->tabs().count(), 1);
    const QImage shot = main->tabs().at(0)->workImage();
    ASSERT_EQ(shot.size(), QSize(100, 50));
    EXPECT_LE(meanDifference(shot, frozen.copy(10, 40, 100, 50)), 2.0);
    EXPECT_EQ(main->captures().regionSelector()->geometry().topLeft(), QPoint(-300, 0));
}

// A Wayland desktop: no window list, and a screen that can tell why it
// gave no picture.
class WaylandCaptureTest : public RegionCaptureTest {
protected:
    // Region selection is off again, so any drag that still happens comes from the fallback for a
    // window system that lists no windows.
    void SetUp() override {
        RegionCaptureTest::SetUp();
        prefs.SelectScreenSize = false;
        windows.setListsWindows(false);
    }
    // Like captureDragging, without checking that the overlay is visible.
    void pressDragging(int key, QPoint from, QPoint to) {
        QTimer::singleShot(50, [=] {
            send(QEvent::MouseButtonPress, from);
            send(QEvent::MouseMove, to);
            send(QEvent::MouseButtonRelease, to);
        });
        keys.press(key);
    }
};

// Two window captures are made by dragging; the first is 100x60 at (20, 20), and only one message
// is expected for the two.
TEST_F(WaylandCaptureTest, AWindowIsCapturedAsARegionAfterSayingWhyOnce) {
    // The message box is answered by the scripted prompter at once.
    const QImage frozen = screen.screen();
    pressDragging(WindowKey, {20, 20}, {120, 80});
    ASSERT_EQ(main->tabs().count(), 1);
    EXPECT_LE(meanDifference(main->tabs().at(0)->workImage(), frozen.copy(20, 20, 100, 60)), 2.0);
    pressDragging(WindowKey, {0, 0}, {50, 50});
    EXPECT_EQ(main->tabs().count(), 2);
    ASSERT_EQ(prompter.texts().size(), 1) << "said once a run";
    EXPECT_TRUE(prompter.texts().at(0).startsWith(
        QStringLiteral("Window capture needs a region on this desktop.")));
}

// With no window list, the browser key is expected to explain itself in one message naming
// --remote-debugging-port and to capture nothing.
TEST_F(WaylandCaptureTest, TheBrowserKeySaysWhatToDoAndCapturesNothing) {
    keys.press(BrowserKey);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().at(0).contains(QStringLiteral("--remote-debugging-port")));
    EXPECT_EQ(main->tabs().count(), 0);
    EXPECT_FALSE(main->busy().Capturing);
}

// A failure is shown once with its reason; the third argument to setFailing marks the second
// failure as the user's own cancel, which adds no message.
TEST_F(WaylandCaptureTest, AnUnreadableScreenIsExplainedAndACancelIsNot) {
    screen.setFailing(true, QStringLiteral("the screenshot portal failed: no reply"));
    keys.press(DesktopKey);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().at(0).contains(QStringLiteral("no reply")));
    EXPECT_TRUE(prompter.texts().at(0).contains(QStringLiteral("grim")));

    screen.setFailing(true, QStringLiteral("the screenshot was cancelled"), true);
    keys.press(DesktopKey);
    EXPECT_EQ(prompter.texts().size(), 1) << "the user's own no needs no message";
    EXPECT_EQ(main->tabs().count(), 0);
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_FALSE(main->busy().Capturing);
}

// A request made through captureFor gets its failure in the callback instead of a message box.
TEST_F(WaylandCaptureTest, ACaptureFromOutsideGetsTheReasonInItsAnswer) {
    screen.setFailing(true, QStringLiteral("grim failed: compositor doesn't support screencopy"));
    CaptureCommands::Taken taken;
    // taken is read right after the call, so the answer is expected before captureFor returns.
    main->captures().captureFor(CaptureRequest::Kind::Desktop,
                                [&](const CaptureCommands::Taken& t) { taken = t; });
    EXPECT_EQ(taken.outcome, CaptureRequest::Outcome::Failed);
    EXPECT_TRUE(taken.why.contains(QStringLiteral("screencopy")));
    EXPECT_TRUE(prompter.texts().isEmpty()) << "the caller tells its user";
}

} // namespace
