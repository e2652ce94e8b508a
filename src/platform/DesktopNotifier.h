#pragma once

#include <QDBusConnection>
#include <QString>

// Shows a short desktop notification through the session's notification
// service (org.freedesktop.Notifications), for results the user would
// otherwise not see, such as a capture written while the window stays
// hidden.  Without a session bus or a notification service it does
// nothing and says so only through its result: a missing notification is
// never worth an error box.
class DesktopNotifier {
public:
    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus());

    // True when the notification service accepted the notification.
    bool notify(const QString& summary, const QString& body);

    // How long notify() waits for the service: a hung service must not
    // hold up the program for D-Bus's default of 25 seconds.
    static constexpr int ReplyTimeoutMs = 2000;

private:
    QDBusConnection m_bus;
};
