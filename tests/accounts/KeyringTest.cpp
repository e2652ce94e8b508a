/*
 * Runs the keyring helper and the built program against a private D-Bus session bus, and checks
 * where an account's password ends up. SetUp writes a bus config into a temporary folder, starts
 * dbus-daemon, and puts the bus address and the XDG folders into env, which every later child
 * process inherits. startKeyring then puts gnome-keyring-daemon on that bus, unlocked. Each test
 * saves and loads through helper runs or runProgram, then scans the raw settings file for the
 * password. TearDown stops the keyring before the bus, and a test skips rather than fails when the
 * tools or the daemon are missing.
 */
#include "TestEnvironment.h"
#include "WaitFor.h"
#include "accounts/PasswordScrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The password the tests save; expectPasswordNotInTheSettingsFile looks for it both as UTF-8 bytes
// and as lower-case hex.
const QString Secret = QStringLiteral("Kr7!keyring-only");
// Fed to the keyring daemon's standard input when it is started with --unlock.
const QByteArray KeyringPassword = "test-unlock";

// A private session bus that starts nothing by itself, so a keyring is on
// it only when the test puts one there.
const char BusConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

class KeyringTest : public ::testing::Test {
protected:
    // Holds the bus config and socket, the keyring data, the settings file and the program's
    // folders; it is removed with the fixture.
    QTemporaryDir dir;
    // The helper's settings path; the migration test points it elsewhere before first use.
    QString settingsFile = dir.filePath(QStringLiteral("Pictavo.conf"));
    QProcess bus;
    QProcess keyring;
    // Starts as a copy of the test process's environment; SetUp adds the bus address and folders,
    // so it must be complete before any child starts.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    void SetUp() override {
        // A missing tool skips the test instead of failing it.
        for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
        }
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // %1 in BusConfig becomes the temporary folder, so the bus socket is created inside it.
        config.write(QString::fromLatin1(BusConfig).arg(dir.path()).toUtf8());
        config.close();
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        // --print-address=1 makes the daemon write its address to standard output; up to 10 s are
        // allowed for that first line.
        if (!bus.waitForStarted() || !bus.waitForReadyRead(10000))
            GTEST_SKIP() << "no session bus could be started";
        // The first line is the address; trimmed drops its newline.
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        // The keyring's files go into this test's own folders.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        // Points the keyring daemon's runtime files at the temporary folder; runProgram gives the
        // program its own runtime folder instead.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        // Without DISPLAY, no child can reach a graphical session.
        env.remove(QStringLiteral("DISPLAY"));
        // The migration test writes the program's old settings under this folder, at
        // config/Kestrova/Pictavo.conf.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    }

    void TearDown() override {
        // The keyring is stopped before the bus it is connected to. Each process is asked to
        // terminate, killed after 5 s, then reaped for up to 2 s more.
        for (QProcess* p : {&keyring, &bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    // A keyring daemon unlocked with a test password, serving secrets.
    bool startKeyring() {
        keyring.setProcessEnvironment(env);
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        if (!keyring.waitForStarted())
            return false;
        // The password has to be written before the write channel closes, so the daemon sees end
        // of input right after it.
        keyring.write(KeyringPassword);
        keyring.closeWriteChannel();
        // Without an event loop, only this blocking wait pushes the buffered bytes to the process.
        keyring.waitForBytesWritten(5000); // no event loop runs here to send it

        // Ready once it owns the Secret Service name.
        const auto ownsTheName = [&] {
            // Asks the bus whether anything owns org.freedesktop.secrets; dbus-send prints a reply
            // containing "boolean true" when something does.
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                       QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                       QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                       QStringLiteral("string:org.freedesktop.secrets")});
            ask.waitForFinished(5000);
            return ask.readAllStandardOutput().contains("boolean true");
        };
        // Retries the check with a 20000 ms bound; the result is converted to the bool that
        // startKeyring returns.
        return bool(waitUntil(ownsTheName, "the keyring on the Secret Service name", 20000));
    }

    // One run of the program; its output.
    QString helper(const QStringList& args) {
        QProcess run;
        run.setProcessEnvironment(env);
        // PV_KEYRING_HELPER is the helper's path, given at build time.
        run.start(QStringLiteral(PV_KEYRING_HELPER), args);
        // EXPECT rather than ASSERT, so the output is still returned when a run fails; a nonzero
        // exit prints the helper's standard error.
        EXPECT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return QString::fromUtf8(run.readAllStandardOutput());
    }

    // One run of Pictavo itself, headless, ended as soon as it is ready.
    void runProgram() {
        // A copy, so these changes do not reach the environment the helper runs see.
        QProcessEnvironment programEnv = env;
        const QString runtime = dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        // Owner-only access on the program's own runtime folder.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        programEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // HOME inside the temporary folder keeps the program away from the real user's files.
        programEnv.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        // The offscreen platform lets the program start without a display.
        programEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        programEnv.insert(QStringLiteral("PICTAVO_SPLASH_MS"), QStringLiteral("0"));
        programEnv.insert(QStringLiteral("PICTAVO_EXIT_WHEN_READY"), QStringLiteral("1"));
        QProcess program;
        program.setProcessEnvironment(programEnv);
        program.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"));
        // A failed ASSERT here ends only runProgram; the test goes on to its next checks.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }

    QByteArray settingsBytes() {
        QFile file(settingsFile);
        // A missing or unreadable file gives an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void expectPasswordNotInTheSettingsFile() {
        const QByteArray bytes = settingsBytes();
        // An empty file would pass both checks below trivially, so the file must exist and have
        // content.
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(bytes.contains(Secret.toUtf8()));
        // toHex gives lower-case digits, so the file is lower-cased before it is searched.
        EXPECT_FALSE(bytes.toLower().contains(Secret.toUtf8().toHex()));
    }
};

// Saves in one helper run and loads in a fresh one: the password must come back through the
// reachable keyring.
TEST_F(KeyringTest, PasswordIsKeptInTheKeyringAndNowhereElse) {
    if (!startKeyring())
        GTEST_SKIP() << "the keyring daemon did not come up on the test bus: "
                     << keyring.readAllStandardError().toStdString();
    helper({QStringLiteral("save"), settingsFile, Secret});
    const QString found = helper({QStringLiteral("load"), settingsFile});
    EXPECT_TRUE(found.contains(QStringLiteral("reachable=1"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("password=") + Secret)) << found.toStdString();
    expectPasswordNotInTheSettingsFile();
}

TEST_F(KeyringTest, TheProgramMovesAnOldScrambledPasswordIntoTheKeyring) {
    if (!startKeyring())
        GTEST_SKIP() << "the keyring daemon did not come up on the test bus";
    // Pictavo's settings file as an older version left it.
    settingsFile = dir.filePath(QStringLiteral("config/Kestrova/Pictavo.conf"));
    // The folder is created first, because QFile does not create parent folders.
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    QFile old(settingsFile);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old layout stores PasswordScrambler::encode's output under SMTPPassword_0 and has no
    // security or port keys.
    old.write("[General]\nAccountCount=1\nAccountSelected=0\nEmailAccount_0=Work\n"
              "SMTPServer_0=smtp.example.org\nSMTPUser_0=ann\nSMTPAuthenticate_0=1\n"
              "SMTPSavePassword_0=1\nSMTPPassword_0=" +
              PasswordScrambler::encode(Secret).toLatin1() + "\n");
    old.close();

    // The first run moves the password; the second shows it is still found and that the file stays
    // free of it.
    for (int run = 0; run < 2; ++run) {
        runProgram();
        expectPasswordNotInTheSettingsFile();
        // The scrambled form must be gone from the file as well.
        EXPECT_FALSE(settingsBytes().contains(PasswordScrambler::encode(Secret).toLatin1()));
        const QString found = helper({QStringLiteral("load"), settingsFile});
        EXPECT_TRUE(found.contains(QStringLiteral("password=") + Secret)) << found.toStdString();
    }
    // Both keys are absent from the old file, so the program's runs must have written them.
    EXPECT_TRUE(settingsBytes().contains("SMTPSecurity_0=STARTTLS"));
    EXPECT_TRUE(settingsBytes().contains("SMTPPort_0=25"));
}

// No keyring is started, so nothing owns the Secret Service name. The account survives into a new
// run, but the password comes back empty and the settings file still never holds it.
TEST_F(KeyringTest, WithoutAKeyringThePasswordLastsOneRun) {
    helper({QStringLiteral("save"), settingsFile, Secret});
    const QString found = helper({QStringLiteral("load"), settingsFile});
    EXPECT_TRUE(found.contains(QStringLiteral("accounts=1"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("reachable=0"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("password=\n"))) << found.toStdString();
    expectPasswordNotInTheSettingsFile();
}

} // namespace
