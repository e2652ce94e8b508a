/*
 * Runs DesktopNotifier against a private D-Bus session bus started per test from a generated
 * config. A .service file lets the bus launch a Python recorder as org.freedesktop.Notifications
 * on the first call, and the recorder writes each call as a JSON line that recorded() reads back.
 * One test checks the text and identity that arrive; the other checks that without a bus, without
 * a service, or with a service that never replies, notify returns false within a bounded time.
 */
#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A private session bus whose only activatable service is the recording
// notification service, started by the bus on the first call, as a
// desktop's notification daemon usually is.
constexpr char BusConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <servicedir>%1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// TearDown closes the named connection and stops the bus; the timing test also calls it explicitly
// between cases.
class DesktopNotifierTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialized from dir, which must therefore stay declared before it.
    QString record = dir.filePath(QStringLiteral("record.jsonl"));
    QProcess daemon;
    // One fixed name, so the connection must be dropped with disconnectFromBus before another bus
    // is connected under it.
    QString connectionName = QStringLiteral("notifier-test");

    void TearDown() override {
        QDBusConnection::disconnectFromBus(connectionName);
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(3000);
        }
    }

    // Starts the bus; `recorderOptions` empty: no notification service.
    QDBusConnection startBus(const std::optional<QString>& recorderOptions) {
        // Without dbus-daemon it returns an unconnected named connection, which callers catch
        // through isConnected.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QDBusConnection(connectionName);
        QDir(dir.path()).mkpath(QStringLiteral("services"));
        // With nullopt no service file is written, so the bus has nothing to activate; an empty
        // string still writes one with an empty last argument.
        if (recorderOptions) {
            QFile service(dir.filePath(QStringLiteral("services/notifications.service")));
            EXPECT_TRUE(service.open(QIODevice::WriteOnly));
            // Exec runs python3 on the recorder script with the record path and the options as its
            // arguments.
            service.write(
                QStringLiteral("[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                               "Exec=/usr/bin/python3 %1 %2 %3\n")
                    .arg(QStringLiteral(PV_NOTIFICATION_RECORDER), record, *recorderOptions)
                    .toUtf8());
        }
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        // Both %1 places in BusConfig take the folder, so the socket and the service folder live
        // inside it.
        config.write(QString::fromLatin1(BusConfig).arg(dir.path()).toUtf8());
        config.close();
        // --nofork keeps the daemon a child of this QProcess, and --print-address=1 writes its
        // address to stdout for readLine below.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config.fileName(),
                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // Waits up to 10 seconds for the address line.
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000))
            return QDBusConnection(connectionName);
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        return QDBusConnection::connectToBus(address, connectionName);
    }

    QList<QJsonObject> recorded() const {
        QFile file(record);
        QList<QJsonObject> calls;
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        // Each non-empty line is parsed as its own JSON object; a line that fails to parse becomes
        // an empty object.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                calls << QJsonDocument::fromJson(line).object();
        }
        return calls;
    }
};

TEST_F(DesktopNotifierTest, TheServiceIsStartedAndShowsOurTextUnderOurName) {
    // An empty string starts the recorder with no extra option.
    const QDBusConnection bus = startBus(QString());
    ASSERT_TRUE(bus.isConnected()) << "no private session bus";
    DesktopNotifier notifier(bus);

    // Text that a shell or a format string would mangle arrives as it is.
    const QString body = QStringLiteral("Saved to /tmp/a $(b) 'c' %1 \u00e9t\u00e9.png");
    EXPECT_TRUE(notifier.notify(QStringLiteral("Capture saved"), body));
    EXPECT_TRUE(notifier.notify(QStringLiteral("Second"), QString()));

    const QList<QJsonObject> calls = recorded();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0][QStringLiteral("app_name")].toString(), QStringLiteral("Pictavo"));
    EXPECT_EQ(calls[0][QStringLiteral("summary")].toString(), QStringLiteral("Capture saved"));
    EXPECT_EQ(calls[0][QStringLiteral("body")].toString(), body);
    // The desktop-entry hint ties the notification to the application's desktop file.
    EXPECT_EQ(calls[0][QStringLiteral("hints")][QStringLiteral("desktop-entry")].toString(),
              QStringLiteral("com.kestrova.Pictavo"));
    EXPECT_EQ(calls[1][QStringLiteral("summary")].toString(), QStringLiteral("Second"));
}

// Without a way to show it, a notification is dropped at once (or, from a
// hung service, after the short reply wait), and never an error on screen.
TEST_F(DesktopNotifierTest, WithoutAWorkingServiceNothingIsShownAndNothingWaitsLong) {
    struct Case {
        const char* name;
        bool bus;
        std::optional<QString> recorder;
        int withinMs;
    };
    // Each case has its own time limit; a stalled service may take the reply timeout plus two
    // seconds.
    const Case cases[] = {
        {"no session bus", false, std::nullopt, 500},
        {"no notification service", true, std::nullopt, 1500},
        {"a service that never answers", true, QStringLiteral("--stall"),
         DesktopNotifier::ReplyTimeoutMs + 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's connection and bus first; on the first pass there is nothing
        // to stop.
        TearDown();
        const QDBusConnection bus =
            c.bus ? startBus(c.recorder) : QDBusConnection(QStringLiteral("never-connected"));
        if (c.bus) {
            ASSERT_TRUE(bus.isConnected()) << "no private session bus";
        }
        DesktopNotifier notifier(bus);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(notifier.notify(QStringLiteral("Capture saved"), QStringLiteral("x.png")));
        EXPECT_LT(clock.elapsed(), c.withinMs);
    }
}

} // namespace
