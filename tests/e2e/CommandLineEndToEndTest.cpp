/*
 * Runs the program's binary as separate processes, with and without a running copy, and checks
 * exit codes, stdout/stderr and the files written. Each test gets a temporary home with a private
 * runtime folder. The pictavo helper launches a copy with the fixture program's environment,
 * optionally edited, and collects its result in Finished. SessionBus starts a private dbus-daemon
 * that activates the program on the first call, so bus methods are tested from a stopped state.
 * TearDown stops both the fixture's program and any copy recorded in the lock file.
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
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

// The program driven from a terminal, a script and the session bus, as a
// desktop's keyboard settings or a shell would drive it.

namespace {

using Program = ProgramUnderTest;

// The default exitCode of -1 marks a copy killed after its timeout; pictavo sets -2 when the copy
// crashed instead of exiting.
struct Finished {
    int exitCode = -1;
    QString out, err;
};

class CommandLineEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/cli-XXXXXX")};
    ProgramUnderTest program{home.path()};

    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
        // The runtime folder is readable, writable and searchable by its owner only, as a per-user
        // runtime folder is expected to be; the lock file is read from it in TearDown.
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
    }

    void TearDown() override {
        if (program.running()) {
            program.trayMenu(QStringLiteral("s"));
            program.waitForExit();
        }
        // A copy started for a capture into the tray (or by the bus) ends
        // with the test: the one whose process id its lock file holds.
        QFile lock(home.filePath(QStringLiteral("runtime/pictavo.lock")));
        if (lock.open(QIODevice::ReadOnly)) {
            // The signal is sent only when the pid is positive and /proc shows it running this
            // test's binary. A stale lock whose pid now belongs to another process is left alone.
            const qint64 pid = lock.readLine().trimmed().toLongLong();
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
            if (pid > 0 && exe == TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"))
                ::kill(pid_t(pid), SIGTERM);
        }
    }

    // A copy of the program with the test's folders; `env` changes them.
    Finished pictavo(const QStringList& arguments, int timeoutMs = 20000,
                     const std::function<void(QProcessEnvironment&)>& env = {}) {
        // Runs in the test's home, so relative --output names land there, and blocks until exit or
        // timeout.
        QProcess copy;
        QProcessEnvironment e = program.environment();
        if (env)
            env(e);
        copy.setProcessEnvironment(e);
        copy.setWorkingDirectory(home.path());
        copy.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"), arguments);
        Finished run;
        // On timeout the copy is killed and reaped, and the returned Finished keeps exitCode -1
        // with empty output.
        if (!copy.waitForFinished(timeoutMs)) {
            copy.kill();
            copy.waitForFinished();
            return run;
        }
        run.exitCode = copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -2;
        run.out = QString::fromLocal8Bit(copy.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(copy.readAllStandardError());
        return run;
    }

    QString file(const QString& name) const { return home.filePath(name); }

    // The screen without the tray's panel at the bottom, where the copy
    // that captures shows its own icon while it runs.
    static QImage aboveTray(const QImage& screen) {
        // Removes the bottom 24 rows, the tray panel, where a capturing copy's own icon may differ
        // from the reference.
        return screen.copy(0, 0, screen.width(), screen.height() - 24);
    }

    // .pv documents go through the program's own loader; any other format is decoded by QImage and
    // converted to RGB32 so pixels compare alike.
    static QImage decoded(const QString& path) {
        if (path.endsWith(QLatin1String(".pv"))) {
            const auto loaded = ImageFiles::loadImageFile(path);
            return loaded ? loaded->image : QImage();
        }
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    void startRunningCopy() {
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitUntilStarted());
        ASSERT_TRUE(program.waitUntilHotKeysHeld());
    }
};

// Each case runs with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, so it must answer
// without any display. Help and version give exit 0. Usage mistakes give 2, and a missing file, a
// folder or a capture with no display give 3. Every failing case must leave stdout empty, and the
// final check shows no configuration was written.
TEST_F(CommandLineEndToEnd, AnswersWithoutADisplayAndReportsMistakesOnStderr) {
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* out; // in stdout
        const char* err; // in stderr
    };
    const Case cases[] = {
        {"help", {QStringLiteral("--help")}, 0, "pictavo capture desktop|window|region|page", ""},
        {"version", {QStringLiteral("--version")}, 0, "pictavo 2.0", ""},
        {"unknown option", {QStringLiteral("--frobnicate")}, 2, "", "Usage: pictavo"},
        {"unknown capture",
         {QStringLiteral("capture"), QStringLiteral("screen")},
         2,
         "",
         "unknown capture \"screen\""},
        {"missing file",
         {QStringLiteral("gone.png")},
         3,
         "",
         "gone.png: No such file or directory"},
        {"folder", {QStringLiteral("/")}, 3, "", "not a regular file"},
        {"capture without display",
         {QStringLiteral("capture"), QStringLiteral("desktop")},
         3,
         "",
         "no display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = pictavo(c.arguments, 10000, [](QProcessEnvironment& e) {
            e.remove(QStringLiteral("DISPLAY"));
            e.remove(QStringLiteral("WAYLAND_DISPLAY"));
            e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        });
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.err);
        EXPECT_TRUE(run.out.contains(QLatin1String(c.out))) << qPrintable(run.out);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << qPrintable(run.err);
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.out.isEmpty()) << "errors go to stderr only";
        }
    }
    EXPECT_FALSE(QFile::exists(program.configFile())) << "nothing started";
}

// Without a running copy, --output with --no-edit captures, writes the file
// and ends: what a script run from the desktop's keyboard settings does.
TEST_F(CommandLineEndToEnd, WritesEachFormatAsTheScreenShowsItAndEnds) {
    TestWindow target(QRect(120, 90, 400, 300), QRect(40, 40, 120, 60));
    ASSERT_FALSE(target.window.isEmpty());
    const QImage screen = Program::steadyScreenshot();
    // Tolerances are mean differences per channel: 0 for the lossless PNG and BMP, 2 for the
    // program's own format and 4 for JPEG.
    const struct {
        const char* name;
        double tolerance; // mean difference per channel
    } formats[] = {{"shot.png", 0.0}, {"shot.bmp", 0.0}, {"shot.pv", 2.0}, {"shot.jpg", 4.0}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const Finished run = pictavo({QStringLiteral("capture"), QStringLiteral("desktop"),
                                      QStringLiteral("--output"), QLatin1String(f.name),
                                      QStringLiteral("--no-edit")});
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        const QImage written = decoded(file(QLatin1String(f.name)));
        ASSERT_EQ(written.size(), screen.size());
        // Compared above the tray only, since the capturing copy's icon can show in the panel
        // while it runs.
        EXPECT_LE(meanDifference(aboveTray(written), aboveTray(screen)), f.tolerance);
    }

    // The active window with its frame, not the desktop.
    Program::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), target.window});
    const Finished window =
        pictavo({QStringLiteral("capture"), QStringLiteral("window"), QStringLiteral("--output"),
                 QStringLiteral("window.png"), QStringLiteral("--no-edit")});
    ASSERT_EQ(window.exitCode, 0) << qPrintable(window.err);
    const QSize size = decoded(file(QStringLiteral("window.png"))).size();
    EXPECT_GE(size.width(), 400);
    EXPECT_GE(size.height(), 300);
    // At least the 400×300 client area, but narrower than half the screen, so a desktop capture
    // would fail here.
    EXPECT_LT(size.width(), screen.width() / 2) << "the window, not the desktop";
}

TEST_F(CommandLineEndToEnd, RegionIsTheDraggedPartAndEscGivesUpWithExitCodeOne) {
    TestWindow target(QRect(120, 90, 400, 300), QRect(40, 40, 120, 60));
    ASSERT_FALSE(target.window.isEmpty());
    const QImage screen = Program::steadyScreenshot();
    const QStringList region{QStringLiteral("capture"), QStringLiteral("region"),
                             QStringLiteral("--output"), file(QStringLiteral("region.png")),
                             QStringLiteral("--no-edit")};
    // This run is the fixture's program, so its exit code can be read. The loop waits until a
    // full-screen overlay appears before dragging, because earlier mouse events would miss it.
    ASSERT_TRUE(program.start(region));
    ASSERT_TRUE(waitUntil([&] { return program.fullScreenWindow().has_value(); },
                          QStringLiteral("the region overlay")));
    for (const char* step : {"mousemove 150 120", "mousedown 1", "mousemove 250 170",
                             "mousemove 350 220", "mouseup 1"})
        Program::xdotool(QString::fromLatin1(step).split(QLatin1Char(' ')));
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0);
    const QImage written = decoded(file(QStringLiteral("region.png")));
    // The drag from (150,120) to (350,220) gives a 200×100 region, which must match the same
    // rectangle of the earlier screenshot pixel for pixel.
    ASSERT_EQ(written.size(), QSize(200, 100));
    EXPECT_EQ(meanDifference(written, screen.copy(150, 120, 200, 100)), 0.0);

    // The same place again, without dragging.
    const Finished last = pictavo({QStringLiteral("capture"), QStringLiteral("last-region"),
                                   QStringLiteral("--output"), QStringLiteral("last.bmp"),
                                   QStringLiteral("--no-edit")});
    // last-region must reuse the region just dragged, here 200×100, without any overlay.
    ASSERT_EQ(last.exitCode, 0) << qPrintable(last.err);
    EXPECT_EQ(decoded(file(QStringLiteral("last.bmp"))).size(), QSize(200, 100));

    ASSERT_TRUE(program.start(region));
    ASSERT_TRUE(waitUntil([&] { return program.fullScreenWindow().has_value(); },
                          QStringLiteral("the region overlay")));
    Program::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(program.waitForExit());
    // Escape on the overlay ends the run with exit code 1 and writes nothing.
    EXPECT_EQ(program.exitCode(), 1) << "cancelled by the user";
}

TEST_F(CommandLineEndToEnd, DelayCountsDownBeforeTheGrabAndEscCancelsIt) {
    const QImage before = Program::steadyScreenshot();
    ASSERT_TRUE(
        program.start({QStringLiteral("capture"), QStringLiteral("desktop"),
                       QStringLiteral("--delay"), QStringLiteral("2"), QStringLiteral("--output"),
                       file(QStringLiteral("late.png")), QStringLiteral("--no-edit")}));
    // Shown during the delay: in the picture, unlike the counter.
    TestWindow target(QRect(120, 90, 400, 300), QRect(40, 40, 120, 60));
    ASSERT_FALSE(target.window.isEmpty());
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.exitCode(), 0);
    const QImage after = Program::steadyScreenshot();
    const QImage written = decoded(file(QStringLiteral("late.png")));
    ASSERT_EQ(written.size(), after.size());
    // Proves the window's area changed between the before and after screenshots, so an early grab
    // would not match after.
    EXPECT_GT(meanDifference(before.copy(120, 90, 400, 300), after.copy(120, 90, 400, 300)), 1.0)
        << "the window changed the screen";
    EXPECT_EQ(meanDifference(aboveTray(written), aboveTray(after)), 0.0)
        << "taken after the delay, without the counter";

    ASSERT_TRUE(
        program.start({QStringLiteral("capture"), QStringLiteral("desktop"),
                       QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("--output"),
                       file(QStringLiteral("never.png")), QStringLiteral("--no-edit")}));
    XProbe x;
    // A held keyboard grab is taken as the sign that the countdown is up and will receive Escape.
    ASSERT_TRUE(waitUntil([&] { return x.keyboardGrabbed(); }, QStringLiteral("the counter")));
    Program::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    // 4000 ms is shorter than the 5-second delay, so the copy must end on Escape rather than after
    // a grab.
    ASSERT_TRUE(program.waitForExit(4000)) << "ends before the delay is over";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("never.png"))));
}

// With a copy running, each request goes to it and the answer comes back
// as the exit code.
TEST_F(CommandLineEndToEnd, RunningCopyTakesTheCapturesAndAnswers) {
    // A copy already runs with hot keys held. The later copies hand each request to it and pass
    // back its result as their exit code, and the running copy stays alive and hidden.
    startRunningCopy();
    const Finished toFile =
        pictavo({QStringLiteral("capture"), QStringLiteral("desktop"), QStringLiteral("--output"),
                 QStringLiteral("running.png"), QStringLiteral("--no-edit")});
    EXPECT_EQ(toFile.exitCode, 0) << qPrintable(toFile.err);
    EXPECT_EQ(decoded(file(QStringLiteral("running.png"))).size(), Program::screenshot().size());
    EXPECT_TRUE(program.running()) << "the running copy stays";
    EXPECT_FALSE(program.mainWindowVisible()) << "nothing asked for the window";

    const Finished toClipboard =
        pictavo({QStringLiteral("capture"), QStringLiteral("desktop"),
                 QStringLiteral("--clipboard"), QStringLiteral("--no-edit")});
    EXPECT_EQ(toClipboard.exitCode, 0) << qPrintable(toClipboard.err);
    QProcess xclip;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), TestEnvironment::display());
    xclip.setProcessEnvironment(env);
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("image/png"), QStringLiteral("-o")});
    ASSERT_TRUE(xclip.waitForFinished(10000));
    const QImage pasted = QImage::fromData(xclip.readAllStandardOutput(), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pasted.size(), Program::screenshot().size());

    // This test's home is fresh, so no region has been dragged yet; the answer is exit code 3 with
    // "no region" on stderr.
    const Finished none = pictavo({QStringLiteral("capture"), QStringLiteral("last-region")});
    EXPECT_EQ(none.exitCode, 3) << "no region yet";
    EXPECT_TRUE(none.err.contains(QLatin1String("no region"))) << qPrintable(none.err);

    // Without --output, --clipboard or --no-edit, the capture opens as a tab: the main window
    // shows and the first document appears in the temporary folder.
    const Finished toTab = pictavo({QStringLiteral("capture"), QStringLiteral("desktop")});
    EXPECT_EQ(toTab.exitCode, 0) << qPrintable(toTab.err);
    EXPECT_TRUE(program.waitForMainWindow(true)) << "the capture opens as a tab, as a hot key's";
    EXPECT_TRUE(QFile::exists(program.tempFolder() + QStringLiteral("/screen01.pvt")));
}

// A session bus of the test's own, which starts the program on the first
// call as the desktop's would.
class SessionBus {
public:
    // Writes a service file whose Exec runs the binary with --background, and a session config
    // listening on a socket in the folder and allowing all sends and owns. It then starts
    // dbus-daemon in the foreground and reads the bus address from the first line it prints. If
    // the daemon does not start or print within 5 seconds, the address stays empty.
    SessionBus(const QString& folder, const QProcessEnvironment& env) {
        const QString services = folder + QStringLiteral("/services");
        QDir().mkpath(services);
        QFile service(services + QStringLiteral("/com.kestrova.Pictavo.service"));
        if (service.open(QIODevice::WriteOnly))
            service.write("[D-BUS Service]\nName=com.kestrova.Pictavo\nExec=" +
                          QFile::encodeName(TestEnvironment::binaryFolder()) +
                          "/pictavo --background\n");
        service.close();
        QFile config(folder + QStringLiteral("/bus.conf"));
        if (config.open(QIODevice::WriteOnly))
            config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                         "busconfig.dtd\"><busconfig><type>session</type><listen>unix:dir=" +
                         QFile::encodeName(folder) + "</listen><servicedir>" +
                         QFile::encodeName(services) +
                         "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                         "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                         "</policy></busconfig>");
        config.close();
        // The daemon passes its environment to programs it activates, so the environment given
        // here is what the started program sees.
        m_daemon.setProcessEnvironment(env); // what activated programs get
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--config-file=") + config.fileName()});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromLatin1(m_daemon.readLine()).trimmed();
    }
    ~SessionBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    QString address() const { return m_address; }

    // gdbus call to our object; its output, and its exit code in *code.
    QString call(const QString& method, const QStringList& arguments, int* code) const {
        QProcess gdbus;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        gdbus.setProcessEnvironment(env);
        gdbus.setProcessChannelMode(QProcess::MergedChannels);
        // stdout and stderr are merged, so error names such as InvalidArgs appear in the returned
        // text. The 70000 ms wait exceeds gdbus's own 60-second timeout, so gdbus reports a
        // timeout itself instead of being cut off.
        gdbus.start(QStringLiteral("gdbus"),
                    QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                QStringLiteral("--timeout"), QStringLiteral("60"),
                                QStringLiteral("--dest"), QStringLiteral("com.kestrova.Pictavo"),
                                QStringLiteral("--object-path"),
                                QStringLiteral("/com/kestrova/Pictavo"), QStringLiteral("--method"),
                                QStringLiteral("com.kestrova.Pictavo.") + method} +
                        arguments);
        gdbus.waitForFinished(70000);
        *code = gdbus.exitCode();
        return QString::fromLocal8Bit(gdbus.readAll()).trimmed();
    }

private:
    QProcess m_daemon;
    QString m_address;
};

TEST_F(CommandLineEndToEnd, SessionBusStartsTheProgramAndServesEachMethod) {
    QProcessEnvironment env = program.environment();
    SessionBus bus(home.filePath(QStringLiteral("bus")), env);
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon started";
    // Later copies started through program use the private bus rather than the desktop's.
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    // Not running: the call starts `pictavo --background`, which answers it.
    int code = -1;
    const QString shot = file(QStringLiteral("bus shot.png"));
    const QString answer =
        bus.call(QStringLiteral("Capture"),
                 {QStringLiteral("desktop"),
                  QStringLiteral("{'output': <'%1'>, 'edit': <false>}").arg(shot)},
                 &code);
    ASSERT_EQ(code, 0) << qPrintable(answer);
    // The reply is a tuple of the exit code and the written path, printed as (0, 'path').
    EXPECT_EQ(answer, QStringLiteral("(0, '%1')").arg(shot));
    EXPECT_EQ(decoded(shot).size(), Program::screenshot().size());

    EXPECT_TRUE(
        bus.call(QStringLiteral("Capture"), {QStringLiteral("screen"), QStringLiteral("{}")}, &code)
            .startsWith(QLatin1String("(2, ")))
        << "a wrong kind is a usage error";

    // A name full of shell characters is a file name and nothing else.
    // ${HOME} keeps the slashes out of the name and still leads a shell to
    // the test's folder.
    const QString planted = home.path() + QStringLiteral("planted");
    // The name holds ;, $( ), backticks and ${HOME}; if any part were run by a shell, a file named
    // planted would appear in the home folder, and the last check looks for it.
    const QString odd =
        file(QStringLiteral("a;touch ${HOME}planted;$(touch ${HOME}planted)`touch x`'.bmp"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(odd, "BMP"));
    bus.call(QStringLiteral("OpenFiles"), {QStringLiteral("[\"%1\"]").arg(odd)}, &code);
    EXPECT_EQ(code, 0);
    // A relative name must be rejected with an InvalidArgs error and a non-zero gdbus exit.
    const QString relative =
        bus.call(QStringLiteral("OpenFiles"), {QStringLiteral("['a.png']")}, &code);
    EXPECT_NE(code, 0) << "a relative name means nothing to another process";
    EXPECT_TRUE(relative.contains(QLatin1String("InvalidArgs"))) << qPrintable(relative);

    bus.call(QStringLiteral("ShowMain"), {}, &code);
    EXPECT_EQ(code, 0);
    // Success is a visible window whose title matches the main window's title pattern, found with
    // xdotool search.
    EXPECT_TRUE(waitUntil(
        [&] {
            return !Program::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^Pictavo v2.0")})
                        .trimmed()
                        .isEmpty();
        },
        QStringLiteral("the main window shown")));
    EXPECT_FALSE(QFile::exists(planted)) << "nothing in the name was run";
}

} // namespace
