/*
 * Runs the program under Wayland compositors started by WaylandRig and checks its tray, its
 * key-binding notice and its captures from outside. Each test has a fresh home folder and config.
 * SetUp starts a compositor session and copies the session's client environment into the program's
 * environment. Tests then start the program, wait for its name on the session bus and drive it:
 * through sway key bindings that run the command-line client, or through a hot key pressed in
 * KWin. A capture is judged by the first capture document the program writes into its temp folder.
 * TearDown ends the program and the helper window before the session is stopped.
 */
#include "ProgramUnderTest.h"
#include "TestEnvironment.h"
#include "WaitFor.h"
#include "WaylandRig.h"
#include "document/ImageFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

// The program on Wayland desktops: sway (Screenshot portal, no global
// shortcuts: key bindings run `pictavo capture ...`) and KDE Plasma's
// kwin_wayland (GlobalShortcuts portal).

namespace {

// What the test window shows, and how much of a capture it must fill.
constexpr const char* WindowColour = "c81ea0";

// Pixels close to `colour`: the capture document keeps its picture as JPEG.
int pixelsOf(const QImage& image, QRgb colour) {
    // Counts pixels whose red, green and blue each lie within 16 of the colour's. For example,
    // against a red of 200, a red of 214 counts and a red of 217 does not.
    int count = 0;
    // Converting to 32-bit RGB lets each scan line be read as an array of QRgb, whatever format
    // the loaded image had.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += qAbs(qRed(row[x]) - qRed(colour)) <= 16 &&
                     qAbs(qGreen(row[x]) - qGreen(colour)) <= 16 &&
                     qAbs(qBlue(row[x]) - qBlue(colour)) <= 16;
    }
    // The caller compares this count with an area, so an image of the wrong format or colour gives
    // a low count rather than an error.
    return count;
}

class WaylandEndToEnd : public ::testing::Test {
protected:
    // Declared before `program` so it exists when `program` is built from its path, since members
    // are built in declaration order.
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/wayland-XXXXXX")};
    ProgramUnderTest program{home.path()};
    // Created in SetUp, not as a member initialiser, because a virtual call during construction
    // would not reach a subclass's override of rigName().
    std::unique_ptr<WaylandRig> rig;
    // The helper window from showColourWindow(); TearDown kills it if it still runs.
    QProcess window;

    // Subclasses override this to choose the compositor. The name also decides, in
    // showColourWindow(), whether the window can be looked up through swaymsg.
    virtual QString rigName() const { return QStringLiteral("sway"); }

    void SetUp() override {
        rig = std::make_unique<WaylandRig>(rigName());
        // A missing script, a lock held for too long or a session that will not come up skips the
        // test instead of failing it.
        if (!rig->start())
            GTEST_SKIP() << "the Wayland rig could not start: " << rig->why().toStdString();
        // The rig's exports, such as WAYLAND_DISPLAY and the bus address, are laid over the
        // program's own environment and written back one by one.
        const QProcessEnvironment env = rig->clientEnvironment(program.environment());
        for (const QString& name : env.keys())
            program.setEnvironment(name, env.value(name));
        // An empty DISPLAY and an explicit Wayland platform make Qt in the program use the
        // compositor and not an X server.
        program.setEnvironment(QStringLiteral("DISPLAY"), QString());
        program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    }

    void TearDown() override {
        if (program.running()) {
            // SIGTERM first, so the program can end normally. SIGKILL follows only if it has not
            // exited after 10 seconds.
            program.sendSignal(SIGTERM);
            if (!program.waitForExit(10000))
                program.sendSignal(SIGKILL);
        }
        if (window.state() != QProcess::NotRunning) {
            window.kill();
            window.waitForFinished(5000);
        }
        // Drops the named bus connection that bus() made, before the session and its bus go away
        // with the rig.
        if (rig)
            QDBusConnection::disconnectFromBus(rig->stateFolder());
        // The rig is destroyed last, after the program and the window have been ended.
        rig.reset(); // stops the session, whatever happened
    }

    void showColourWindow() {
        // Uses the program's environment so the window joins the same Wayland display.
        window.setProcessEnvironment(program.environment());
        window.setProcessChannelMode(QProcess::ForwardedChannels);
        window.start(TestEnvironment::binaryFolder() + QStringLiteral("/pv-wlwindow"),
                     {QLatin1String(WindowColour), QStringLiteral("Colour window")});
        ASSERT_TRUE(window.waitForStarted(5000));
        // On sway the window counts as shown once its title appears in the compositor's tree.
        if (rigName() == QLatin1String("sway"))
            ASSERT_TRUE(waitUntil(
                [&] {
                    return rig->swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")})
                        .contains(QStringLiteral("\"name\": \"Colour window\""));
                },
                QStringLiteral("the test window shown"), 20000));
        else
            QThread::msleep(3000); // no window list to ask on KDE here
    }

    // Writes the key into the program's INI file before the program starts. QSettings writes it
    // out when `config` is destroyed at the end of the method.
    void seedSetting(const QString& key, const QVariant& value) {
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(key, value);
    }

    QDBusConnection bus() const {
        // The rig's state folder serves as the connection name, so repeated calls share one
        // connection to this session's bus.
        return QDBusConnection::connectToBus(rig->value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                             rig->stateFolder());
    }

    ::testing::AssertionResult onTheBus(const QString& name, int timeoutMs = 20000) {
        QDBusConnection connection = bus();
        return waitUntil(
            [&] {
                // An invalid reply, for example while the bus is still coming up, counts as not
                // registered yet, and the poll goes on.
                QDBusReply<bool> has = connection.interface()->isServiceRegistered(name);
                return has.isValid() && has.value();
            },
            name + QStringLiteral(" on the session bus"), timeoutMs);
    }

    QString document(const QString& name) const {
        return program.tempFolder() + QLatin1Char('/') + name;
    }

    // Returns a null image when no capture document appears within the timeout, or when it never
    // becomes readable.
    QImage waitForCapture(int timeoutMs = 30000) {
        const QString path = document(QStringLiteral("screen01.pvt"));
        if (!waitUntil([&] { return QFile::exists(path); }, path, timeoutMs))
            return {};
        // The file can exist before its contents are complete, so loading is retried for up to 5
        // seconds. The outcome of this wait is ignored: a null image tells the caller.
        QImage image;
        // Written once and then complete; read until it is.
        (void)waitUntil(
            [&] {
                const auto loaded = ImageFiles::loadImageFile(path);
                image = loaded ? loaded->image : QImage();
                return !image.isNull();
            },
            QStringLiteral("the capture document readable"), 5000);
        return image;
    }

    // The compositor's window tree says a window of ours has this title.
    ::testing::AssertionResult waylandWindowTitled(const QString& title) {
        return waitUntil(
            [&] {
                const QString tree =
                    rig->swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
                // Both strings are searched for in the whole tree text, and the app_id ties the
                // title to this program.
                return tree.contains(QStringLiteral("\"name\": \"%1\"").arg(title)) &&
                       tree.contains(QStringLiteral("\"app_id\": \"com.kestrova.Pictavo\""));
            },
            QStringLiteral("a Wayland window \"%1\"").arg(title), 20000);
    }
};

TEST_F(WaylandEndToEnd, StartsAsAWaylandClientWithItsTrayAndExplainsTheKeyBindings) {
    ASSERT_TRUE(program.start({QStringLiteral("--background")}));
    // The program's well-known bus name shows that it is up and that commands can reach it.
    ASSERT_TRUE(onTheBus(QStringLiteral("com.kestrova.Pictavo")));
    EXPECT_TRUE(waylandWindowTitled(QStringLiteral("Pictavo hot keys")))
        << "the notice about the desktop's key bindings, as a Wayland window";
    // The tray shows up as at least one item registered with the StatusNotifierWatcher on the
    // session bus.
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                           QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"), bus());
    EXPECT_TRUE(waitUntil(
        [&] { return !watcher.property("RegisteredStatusNotifierItems").toStringList().isEmpty(); },
        QStringLiteral("a tray item with swaybar"), 20000));
    // The program records in its config that the notice has been shown.
    EXPECT_TRUE(QSettings(program.configFile(), QSettings::IniFormat)
                    .value(QStringLiteral("KeyBindingsNoticeShown"))
                    .toBool())
        << "shown at the first start only";
}

TEST_F(WaylandEndToEnd, ASwayKeyBindingCapturesTheDesktopIntoATab) {
    showColourWindow();
    // Marking the notice as shown keeps its window off the desktop, so it does not appear in the
    // capture.
    seedSetting(QStringLiteral("KeyBindingsNoticeShown"), true);
    ASSERT_TRUE(program.start({QStringLiteral("--background")}));
    ASSERT_TRUE(onTheBus(QStringLiteral("com.kestrova.Pictavo")));
    // The binding runs as the compositor's user, which reaches the program
    // through the session bus.
    bool bound = false;
    // Runs as a swaymsg command; `bound` holds whether swaymsg finished with exit code 0.
    rig->swaymsg({QStringLiteral("bindsym ctrl+alt+p exec %1/pictavo capture desktop")
                      .arg(TestEnvironment::binaryFolder())},
                 &bound);
    ASSERT_TRUE(bound);
    ASSERT_TRUE(rig->key(QStringLiteral("ctrl+alt+p")));
    const QImage shot = waitForCapture();
    ASSERT_FALSE(shot.isNull());
    // The capture covers the whole 1280 by 800 desktop.
    EXPECT_EQ(shot.size(), QSize(1280, 800));
    // More than 100 by 100 pixels of the window's colour must appear.
    EXPECT_GT(pixelsOf(shot, QColor(QLatin1Char('#') + QLatin1String(WindowColour)).rgb()),
              100 * 100)
        << "the test's window is in the picture";
}

// Off until the drag reaches the overlay: on the rig the virtual pointer's
// button never arrives there, so the region is never chosen.
TEST_F(WaylandEndToEnd, DISABLED_ARegionIsDraggedOutOfTheFrozenDesktop) {
    showColourWindow();
    seedSetting(QStringLiteral("KeyBindingsNoticeShown"), true);
    ASSERT_TRUE(program.start({QStringLiteral("--background")}));
    ASSERT_TRUE(onTheBus(QStringLiteral("com.kestrova.Pictavo")));
    // Started without waiting for it to finish; it is expected to end with exit code 0 once the
    // region has been chosen.
    QProcess request; // as a key binding would run it
    request.setProcessEnvironment(program.environment());
    request.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"),
                  {QStringLiteral("capture"), QStringLiteral("region")});
    ASSERT_TRUE(request.waitForStarted(5000));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QString tree = rig->swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
            // A fullscreen_mode of 1 somewhere in the tree is taken as the overlay covering the
            // screen.
            return tree.contains(QStringLiteral("\"fullscreen_mode\": 1"));
        },
        QStringLiteral("the region overlay full screen"), 20000));
    QProcess mouse;
    mouse.setProcessEnvironment(program.environment());
    mouse.setProcessChannelMode(QProcess::ForwardedChannels);
    // The first two arguments match the 1280 by 800 screen. The expected 400 by 300 capture equals
    // 500 minus 100 by 400 minus 100 from the last four.
    mouse.start(TestEnvironment::binaryFolder() + QStringLiteral("/pv-wlpointer"),
                {QStringLiteral("1280"), QStringLiteral("800"), QStringLiteral("100"),
                 QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("400")});
    ASSERT_TRUE(mouse.waitForFinished(20000));
    ASSERT_EQ(mouse.exitCode(), 0);
    ASSERT_TRUE(request.waitForFinished(20000));
    EXPECT_EQ(request.exitCode(), 0) << request.readAllStandardError().toStdString();
    const QImage shot = waitForCapture();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(400, 300));
}

// KDE Plasma: the hot key goes through the GlobalShortcuts portal.
class KdeEndToEnd : public WaylandEndToEnd {
protected:
    // Switches the whole fixture to KWin. showColourWindow() then waits a fixed 3 seconds instead
    // of asking swaymsg.
    QString rigName() const override { return QStringLiteral("kde"); }
};

TEST_F(KdeEndToEnd, APortalHotKeyOpensACaptureTab) {
    showColourWindow();
    // Plasma's own Ctrl+F1 to Ctrl+F4 switch desktops: another key here.
    seedSetting(QStringLiteral("HotKeyFullScreen"), QStringLiteral("Ctrl+Alt+J"));
    // Here KeyBindingsNoticeShown is not seeded, unlike in the sway capture tests.
    ASSERT_TRUE(program.start({QStringLiteral("--background")}));
    ASSERT_TRUE(onTheBus(QStringLiteral("com.kestrova.Pictavo")));
    // The keys are bound once the program's event loop runs; a key pressed
    // before that is lost, so it is pressed again until a capture comes.
    QImage shot;
    const QString path = document(QStringLiteral("screen01.pvt"));
    // Each round presses the chord and then waits up to 3 seconds for the document. Within 40
    // seconds, that allows roughly a dozen presses, fewer if the key script is slow.
    ASSERT_TRUE(waitUntil(
        [&] {
            rig->key(QStringLiteral("ctrl+alt+j"));
            return waitUntil([&] { return QFile::exists(path); }, path, 3000);
        },
        QStringLiteral("a capture from Ctrl+Alt+J"), 40000));
    // The file exists by now; this waits for it to become readable and loads it.
    shot = waitForCapture();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1280, 800)) << "the whole desktop, from KWin";
}

} // namespace
