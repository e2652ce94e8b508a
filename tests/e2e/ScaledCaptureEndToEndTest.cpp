/*
 * Checks that desktop and region captures keep physical pixels on screens scaled four ways: by
 * Xft.dpi, by QT_SCALE_FACTOR at 2 and at 1.5, and by two monitors at different factors. Each
 * parameter gets a ScaledSession, which is its own X server split into monitors by xrandr and
 * given X resources by xrdb. The fixture then paints a patterned desktop and points the program at
 * that display. Each capture is a separate start of the program with --output and --no-edit.
 * written() waits for that copy to exit and reads its file, which is compared pixel for pixel with
 * the grab that startCapture took just before the launch.
 */
#include "ProgramUnderTest.h"
#include "TestEnvironment.h"
#include "TestImages.h"
#include "WaitFor.h"
#include "XProbe.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// Captures on scaled screens: X11 grabs physical pixels while Qt lays out
// windows in logical ones.  Each case runs its own X session, scaled the
// way a desktop scales it, and drives the real program with xdotool.

namespace {

// One way of scaling the screen, passed to the fixture as its test parameter. An empty monitors
// list leaves the screen as a single monitor, and empty resources skip xrdb.
struct Scaling {
    const char* name;
    QString screen;              // the X screen's size
    QList<QStringList> monitors; // `xrandr --setmonitor` arguments splitting it
    QStringList environment;     // NAME=VALUE for the program
    QByteArray resources;        // for xrdb
    QPoint dragFrom;             // a 400 x 300 drag starts here
    QPoint pointerAt;            // where the pointer waits for a desktop capture
};

// Lets gtest print a parameter by its name field in failure messages, instead of dumping the
// struct's bytes.
void PrintTo(const Scaling& s, std::ostream* os) {
    *os << s.name;
}

// An X session of the test's own (Xvfb, window manager, tray), so its
// screens can be split and scaled without touching the shared one.
class ScaledSession {
public:
    // Runs the session script's start command with a private state folder and the screen size, and
    // waits up to a minute. On a timeout or a nonzero exit it returns with m_display empty, and
    // SetUp asserts on that. Otherwise the trimmed standard output becomes the display name, and
    // each monitor split and any resources are applied to that display through run().
    explicit ScaledSession(const Scaling& scaling) {
        QProcess start;
        start.start(QStringLiteral(PICTAVO_XSESSION_SCRIPT),
                    {QStringLiteral("start"), m_state.path(), scaling.screen});
        if (!start.waitForFinished(60000) || start.exitCode() != 0)
            return;
        m_display = QString::fromLatin1(start.readAllStandardOutput()).trimmed();
        for (const QStringList& monitor : scaling.monitors)
            run(QStringLiteral("xrandr"), QStringList{QStringLiteral("--setmonitor")} + monitor);
        if (!scaling.resources.isEmpty())
            run(QStringLiteral("xrdb"), {QStringLiteral("-merge")}, scaling.resources);
    }

    // Runs even when the start failed, with the same state folder. The QTemporaryDir member is
    // destroyed only after this body, so the script can still read its state.
    ~ScaledSession() {
        QProcess::execute(QStringLiteral(PICTAVO_XSESSION_SCRIPT),
                          {QStringLiteral("stop"), m_state.path()});
    }

    const QString& display() const { return m_display; }

    // Sends a tool to this session's display rather than the test's own, by overriding DISPLAY in
    // a copy of the system environment. Input is written and the write channel closed, so a tool
    // reading standard input, such as xrdb -merge, sees its end. Waits up to 30 s and returns the
    // exit code; whether the process started at all is not checked.
    int run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(30000);
        return process.exitCode();
    }

    // Splits on single spaces, so no argument can contain a space. For example, "key Right Right
    // shift+Down" becomes four arguments.
    void xdotool(const QString& command) {
        run(QStringLiteral("xdotool"), command.split(QLatin1Char(' ')));
    }

    // Grabs from this session's display rather than the shared one. The fixture takes the
    // default-area grab both as the reference desktop and to size the background.
    QImage screen(const QRect& area = {}) const { return XProbe(m_display).grab(area); }

private:
    // Folder where the session script keeps what start records for stop. It is removed when the
    // session is destroyed.
    QTemporaryDir m_state;
    // Stays empty unless the start script succeeded. SetUp treats an empty value as a session that
    // did not start.
    QString m_display;
};

// A new session, home folder and program for each test and scaling. desktop is overwritten by
// every startCapture, so each comparison uses the grab taken just before its own capture.
class ScaledCaptureEndToEnd : public ::testing::TestWithParam<Scaling> {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/scaled-XXXXXX")};
    ProgramUnderTest program{home.path()};
    // Made in SetUp so that a failed start can be reported with ASSERT. Members are destroyed in
    // reverse order, so the session goes before program and home, and TearDown has already stopped
    // the program by then.
    std::unique_ptr<ScaledSession> session;
    QImage desktop; // what the screen shows before each capture

    // The order matters. The session must be running before its display is handed to the program,
    // and before the background is sized from its screen.
    void SetUp() override {
        session = std::make_unique<ScaledSession>(GetParam());
        ASSERT_FALSE(session->display().isEmpty()) << "the scaled X session did not start";
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        program.setDisplay(session->display());
        // Splits at the first '=' only, so a value may itself contain '='. For example,
        // "QT_SCREEN_SCALE_FACTORS=L=2;R=1" gives the name QT_SCREEN_SCALE_FACTORS and the value
        // "L=2;R=1".
        for (const QString& variable : GetParam().environment)
            program.setEnvironment(variable.section(QLatin1Char('='), 0, 0),
                                   variable.section(QLatin1Char('='), 1, -1));
        // Every pixel of the desktop differs from its neighbours, so a
        // picture off by one pixel, or scaled, shows.
        const QString background = home.filePath(QStringLiteral("background.png"));
        // This grab is used only for its size, so the background covers the X screen in physical
        // pixels: 1920 x 1080, or 3840 x 1080 in the two-monitor case.
        const QImage size = session->screen();
        ASSERT_TRUE(patterned(size.width(), size.height()).save(background));
        // ImageMagick's display puts the picture on the root window. Its exit code is ignored; the
        // wait below checks the result on screen.
        session->run(QStringLiteral("display"),
                     {QStringLiteral("-window"), QStringLiteral("root"), background});
        ASSERT_TRUE(waitUntil(
            [&] {
                // Compares one sample pixel with the same pixel of a small patterned image. This
                // holds only if patterned() gives the same pixel at (5, 5) whatever the image
                // size.
                return session->screen(QRect(5, 5, 1, 1)).pixel(0, 0) ==
                       patterned(6, 6).pixel(5, 5);
            },
            QStringLiteral("the patterned desktop")));
    }

    // Stops a copy that a failed test left running, before the fixture's destruction takes down
    // the session and its X server.
    void TearDown() override {
        if (program.running()) {
            program.sendSignal(SIGTERM);
            program.waitForExit();
        }
    }

    // Must be called before startCapture, so that the copy started next finds the value in its
    // config file.
    void setPointerIncluded(bool on) {
        // The value reaches the file when config is destroyed at the end of this function.
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("IncludeMousePointer"), on ? 1 : 0);
    }

    // Starts a copy that captures into `name` and ends.
    ::testing::AssertionResult startCapture(const char* kind, const QString& name) {
        // The pointer is moved before the reference grab. The desktop therefore matches the moment
        // of capture, with the pointer already at pointerAt, the place the test later looks for
        // it.
        session->xdotool(QStringLiteral("mousemove %1 %2")
                             .arg(GetParam().pointerAt.x())
                             .arg(GetParam().pointerAt.y()));
        desktop = session->screen();
        // Only the start is checked here. The result comes from written(), once the copy exits.
        if (!program.start({QStringLiteral("capture"), QLatin1String(kind),
                            QStringLiteral("--output"), home.filePath(name),
                            QStringLiteral("--no-edit")}))
            return ::testing::AssertionFailure() << "the program did not start";
        return ::testing::AssertionSuccess();
    }

    // Expects the copy to exit within 30 s with status 0. It then loads the file as RGB32, so
    // pixel() values compare directly with grabs. EXPECT rather than ASSERT lets the caller go on;
    // the image is null if nothing was written.
    QImage written(const QString& name) {
        EXPECT_TRUE(program.waitForExit(30000));
        EXPECT_EQ(program.exitCode(), 0);
        return QImage(home.filePath(name)).convertToFormat(QImage::Format_RGB32);
    }

    // The overlay covers the X screen exactly and holds the keyboard.
    ::testing::AssertionResult waitForOverlay() {
        // Requires both a full-screen window of the program and an active keyboard grab on the
        // session's display, waiting up to 30 s.
        XProbe x(session->display());
        return waitUntil(
            [&] { return program.fullScreenWindow() && x.keyboardGrabbed(); },
            QStringLiteral("the region overlay over the whole screen with the keyboard"), 30000);
    }
};

// Pixels of `shot` that differ from `screen`, as a bounding rectangle.
QRect differences(const QImage& shot, const QImage& screen, const QRegion& ignored = {}) {
    // Grows a rectangle by the union of one-pixel rectangles. The result bounds every differing
    // pixel outside ignored, and it stays null when none differ. For example, pixels (3,4) and
    // (10,2) give QRect(3,2,8,3). screen must be at least as large as shot.
    QRect found;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != screen.pixel(x, y) && !ignored.contains(QPoint(x, y)))
                found |= QRect(x, y, 1, 1);
    return found;
}

// Scales each channel by 128/255 in integer arithmetic, giving the colour expected outside the
// selection. For example, 255 becomes 128 and 100 becomes 50.
QRgb dimmed(QRgb pixel) {
    const auto part = [](int channel) { return channel * 128 / 255; };
    return qRgb(part(qRed(pixel)), part(qGreen(pixel)), part(qBlue(pixel)));
}

// True when red, green and blue are each within 2; alpha is ignored.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// Two desktop captures, first without the pointer and then with it. The bottom 24 rows are cut
// from both the capture and the reference before any comparison.
TEST_P(ScaledCaptureEndToEnd, DesktopCaptureIsTheScreenAndHoldsThePointerOnlyWhenAsked) {
    const QPoint pointer = GetParam().pointerAt;
    // The tray's panel at the bottom shows the capturing copy's own icon.
    const auto aboveTray = [](const QImage& image) {
        return image.copy(0, 0, image.width(), image.height() - 24);
    };

    setPointerIncluded(false);
    ASSERT_TRUE(startCapture("desktop", QStringLiteral("plain.png")));
    const QImage plain = written(QStringLiteral("plain.png"));
    // Equal sizes show the capture is in physical pixels. At a scale of 2, a logical-pixel capture
    // of the 1920-wide screen would be 960 wide.
    ASSERT_EQ(plain.size(), desktop.size()) << "physical pixels, not logical ones";
    EXPECT_EQ(differences(aboveTray(plain), aboveTray(desktop)), QRect())
        << "pixel for pixel, and no pointer";

    setPointerIncluded(true);
    ASSERT_TRUE(startCapture("desktop", QStringLiteral("pointer.png")));
    const QImage withPointer = written(QStringLiteral("pointer.png"));
    ASSERT_EQ(withPointer.size(), desktop.size());
    const QRect drawn = differences(aboveTray(withPointer), aboveTray(desktop));
    ASSERT_FALSE(drawn.isEmpty()) << "the pointer is in the picture";
    // The drawn pointer must fit a 128 x 128 square centred on where it was placed. At (1200,
    // 700), that square runs from (1136, 636) to (1263, 763).
    EXPECT_TRUE(QRect(pointer - QPoint(64, 64), QSize(128, 128)).contains(drawn))
        << "at its place: drawn over " << drawn.x() << "," << drawn.y() << " " << drawn.width()
        << "x" << drawn.height();
}

// A first capture checks the overlay, the dimming and the saved region of a plain drag. A second
// capture checks that arrow keys move the dragged corner.
TEST_P(ScaledCaptureEndToEnd, OverlayShowsTheDesktop1To1AndADragKeepsExactlyThatArea) {
    const QPoint from = GetParam().dragFrom;
    const QPoint to = from + QPoint(400, 300);
    ASSERT_TRUE(startCapture("region", QStringLiteral("region.png")));
    ASSERT_TRUE(waitForOverlay());
    // The frozen desktop, unscaled, everywhere but at the aids beside the
    // pointer and the tray's panel, where the capturing copy's icon may
    // have come up before the grab.
    const QRegion aids = QRegion(QRect(GetParam().pointerAt - QPoint(200, 200), QSize(400, 400))) |
                         QRegion(0, desktop.height() - 24, desktop.width(), 24);
    // Polls until the screen equals the reference everywhere outside aids. An overlay drawn at a
    // logical scale would differ almost everywhere and time out.
    EXPECT_TRUE(waitUntil([&] { return differences(session->screen(), desktop, aids).isEmpty(); },
                          QStringLiteral("the overlay showing the desktop 1:1")));

    session->xdotool(QStringLiteral("mousemove %1 %2").arg(from.x()).arg(from.y()));
    session->xdotool(QStringLiteral("mousedown 1"));
    // A move halfway along, so the program sees motion between the press and the end point.
    session->xdotool(QStringLiteral("mousemove %1 %2").arg(from.x() + 200).arg(from.y() + 150));
    session->xdotool(QStringLiteral("mousemove %1 %2").arg(to.x()).arg(to.y()));
    // While dragging: the outside dimmed, the inside as it was, the size
    // on a dark box beside the pointer.
    const QList<QPoint> inside = {from + QPoint(20, 20), from + QPoint(380, 150),
                                  from + QPoint(200, 280)};
    // Each point lies past one edge of the 400 x 300 selection: 30 above and to the left, 50 to
    // the right, or 40 below.
    const QList<QPoint> outside = {from - QPoint(30, 30), from + QPoint(450, 100),
                                   from + QPoint(100, 340)};
    // 17 pixels right of and below the pointer, where the read-out box is expected. Its pixel must
    // match exactly.
    const QPoint readout = to + QPoint(17, 17);
    QImage shot;
    // Grabs the whole screen on each poll, until every outside point is near its dimmed colour and
    // the read-out pixel matches. shot keeps the last grab, so the inside points below are checked
    // against it even after a timeout.
    const bool shown = bool(waitUntil(
        [&] {
            shot = session->screen();
            for (const QPoint& p : outside)
                if (!near(shot.pixel(p), dimmed(desktop.pixel(p))))
                    return false;
            return shot.pixel(readout) == 0xff202020;
        },
        QStringLiteral("the dimmed desktop and the size read-out"), 20000));
    EXPECT_TRUE(shown);
    // Inside points must equal the reference exactly, so any dimming or scaling inside the
    // selection fails.
    for (const QPoint& p : inside)
        EXPECT_EQ(shot.pixel(p), desktop.pixel(p)) << "inside at " << p.x() << "," << p.y();
    session->xdotool(QStringLiteral("mouseup 1"));

    const QImage region = written(QStringLiteral("region.png"));
    // The size equals the drag in physical pixels. From (700, 300) to (1100, 600) is 400 x 300.
    ASSERT_EQ(region.size(), QSize(400, 300));
    EXPECT_EQ(differences(region, desktop.copy(QRect(from, QSize(400, 300)))), QRect())
        << "exactly the dragged area";

    // The arrow keys move the dragged corner by a pixel, by ten with Shift.
    ASSERT_TRUE(startCapture("region", QStringLiteral("nudged.png")));
    ASSERT_TRUE(waitForOverlay());
    session->xdotool(QStringLiteral("mousemove %1 %2").arg(from.x()).arg(from.y()));
    session->xdotool(QStringLiteral("mousedown 1"));
    session->xdotool(QStringLiteral("mousemove %1 %2").arg(from.x() + 100).arg(from.y() + 50));
    session->xdotool(QStringLiteral("mousemove %1 %2").arg(from.x() + 200).arg(from.y() + 100));
    // Two Right presses widen the 200 x 100 drag by 2 and Shift+Down heightens it by 10, giving
    // the 202 x 110 asserted below.
    session->xdotool(QStringLiteral("key Right Right shift+Down"));
    session->xdotool(QStringLiteral("mouseup 1"));
    const QImage nudged = written(QStringLiteral("nudged.png"));
    ASSERT_EQ(nudged.size(), QSize(202, 110));
    EXPECT_EQ(differences(nudged, desktop.copy(QRect(from, QSize(202, 110)))), QRect());
}

// The last lambda makes each Scaling's name its gtest parameter name, so names may hold only
// letters, digits and underscores, as in QtScaleFactor1_5. In the two-monitor case L is at 2 and R
// at 1. Its drag from x 1700 to 2100 crosses the boundary at 1920.
INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledCaptureEndToEnd,
    ::testing::Values(Scaling{"XftDpi192",
                              QStringLiteral("1920x1080"),
                              {},
                              {},
                              "Xft.dpi: 192\n",
                              {700, 300},
                              {1200, 700}},
                      Scaling{"QtScaleFactor2",
                              QStringLiteral("1920x1080"),
                              {},
                              {QStringLiteral("QT_SCALE_FACTOR=2")},
                              {},
                              {700, 300},
                              {1200, 700}},
                      Scaling{"QtScaleFactor1_5",
                              QStringLiteral("1920x1080"),
                              {},
                              {QStringLiteral("QT_SCALE_FACTOR=1.5")},
                              {},
                              {701, 301},
                              {1201, 701}},
                      // Left at 200%, right at 100%; the drag crosses from one to the other.
                      Scaling{"TwoMonitors2And1",
                              QStringLiteral("3840x1080"),
                              {{QStringLiteral("R"), QStringLiteral("1920/508x1080/286+1920+0"),
                                QStringLiteral("none")},
                               {QStringLiteral("L"), QStringLiteral("1920/508x1080/286+0+0"),
                                QStringLiteral("screen")}},
                              {QStringLiteral("QT_SCREEN_SCALE_FACTORS=L=2;R=1")},
                              {},
                              {1700, 300},
                              {2600, 500}}),
    [](const ::testing::TestParamInfo<Scaling>& info) { return std::string(info.param.name); });

} // namespace
