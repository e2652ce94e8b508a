#include "platform/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus)
    : m_bus(bus) {}

bool DesktopNotifier::notify(const QString& summary, const QString& body) {
    if (!m_bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // The desktop entry's id lets the desktop show our name and icon and
    // group our notifications with the program.
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("com.kestrova.Pictavo")},
        {QStringLiteral("category"), QStringLiteral("transfer.complete")},
    };
    call << QStringLiteral("Pictavo") << uint(0) << QStringLiteral("pictavo") << summary << body
         << QStringList() << hints << int(-1);
    // A service that is not running but can be started is started by the
    // bus; one that does not exist is an error reply at once.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, ReplyTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
