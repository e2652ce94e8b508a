// Under the offscreen platform Qt still offers its X11 interface, but with
// no connection behind it; every X11 facility must then stand aside, as on
// a Wayland session, instead of sending requests down a null connection.

#include "TestEnvironment.h"
#include "platform/GlobalHotKeys.h"
#include "platform/ScreenSource.h"
#include "platform/WindowSystem.h"
#include "platform/X11Support.h"
#include "platform/X11UserMessages.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs only under the offscreen platform; the assertion ends the test otherwise, so the null
// checks below never run against a real display.
TEST(NoX11Connection, FacilitiesStandAside) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_EQ(X11Support::qtConnection(), nullptr);
    EXPECT_EQ(createX11ScreenSource(), nullptr);
    EXPECT_EQ(createX11WindowSystem(), nullptr);
    EXPECT_EQ(createX11GlobalHotKeys(), nullptr);

    bool called = false;
    // The callback records whether any message got through; with no connection the object is
    // expected to install no filter at all.
    X11UserMessages messages(1, [&called](quint32, quint32, quint32) { called = true; });
    EXPECT_FALSE(messages.isActive()) << "no filter without a connection";
    // A client message built by hand and zeroed first, so only type, format and window are set;
    // the filter must still refuse it and leave the callback uncalled.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = 1;
    EXPECT_FALSE(messages.nativeEventFilter("xcb_generic_event_t", &event, nullptr));
    EXPECT_FALSE(called);
}

TEST(NoX11Connection, ProgramStartsAndKeepsRunningHeadless) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A private runtime folder (owner-only read, write and search) inside a fresh home, so the
    // program's files land there rather than in the user's real session.
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both display variables go, so neither X11 nor Wayland is reachable and the offscreen
    // platform has no connection behind it.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("PICTAVO_SPLASH_MS"), QStringLiteral("0"));

    QProcess program;
    program.setProcessEnvironment(env);
    // The child's output goes straight to the test's own, so a crash message shows in the log.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"));
    ASSERT_TRUE(program.waitForStarted(5000));
    // Start-up is done well within this; a crash in it ends the process.
    EXPECT_FALSE(program.waitForFinished(2500))
        << "ended with " << program.exitCode() << " (status " << int(program.exitStatus()) << ")";
    // Still running after the wait is the pass; kill and reap it so no copy outlives the test.
    program.kill();
    program.waitForFinished(5000);
}
