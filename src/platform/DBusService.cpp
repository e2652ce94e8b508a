/*
 * Speaks the session bus for the host. start publishes the object first and then claims the name,
 * and it undoes the object when the name cannot be had. The destructor removes both only when
 * start succeeded. Capture answers late through a stored copy of the call, while OpenFiles and
 * ShowMain pass their work to the host in a later turn of the event loop.
 */
#include "platform/DBusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

DBusService::DBusService(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {}

DBusService::~DBusService() {
    // Set only after both the object and the name were registered.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(ServiceName));
    bus.unregisterObject(QLatin1String(ObjectPath));
}

bool DBusService::start(QString* why) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Appends the bus's last error when it has one, and returns false so each failure is a single
    // `return fail(...)`.
    const auto fail = [why, &bus](const QString& reason) {
        if (why)
            *why = reason + (bus.lastError().isValid()
                                 ? QStringLiteral(": ") + bus.lastError().message()
                                 : QString());
        return false;
    };
    if (!bus.isConnected())
        return fail(QStringLiteral("no session bus"));
    if (!bus.registerObject(QLatin1String(ObjectPath), this,
                            QDBusConnection::ExportScriptableSlots))
        return fail(QStringLiteral("cannot publish %1").arg(QLatin1String(ObjectPath)));
    if (!bus.registerService(QLatin1String(ServiceName))) {
        // A failed start leaves nothing published.
        bus.unregisterObject(QLatin1String(ObjectPath));
        return fail(QStringLiteral("cannot own the name %1").arg(QLatin1String(ServiceName)));
    }
    m_registered = true;
    return true;
}

int DBusService::Capture(const QString& kind, const QVariantMap& options, QString& message) {
    if (!m_host.capture) {
        message = QStringLiteral("captures are not available");
        // 3 is the "failed" outcome; without a host callback no capture is attempted.
        return 3;
    }
    // Qt then does not send the return value. The call and connection are copied because message()
    // refers only to the call being handled now.
    setDelayedReply(true);
    QDBusMessage call = this->message();
    QDBusConnection bus = connection();
    m_host.capture(kind, options, [call, bus](int outcome, const QString& text) mutable {
        // The two values fill the int result and the `message` output argument.
        bus.send(call.createReply({outcome, text}));
    });
    return 0; // not sent: the reply above goes instead
}

void DBusService::OpenFiles(const QStringList& paths) {
    // Another process's working folder means nothing here, so a relative
    // name would open a file the caller did not mean.
    for (const QString& path : paths) {
        // One bad path rejects the whole list, and none of its files are opened.
        if (path.isEmpty() || QFileInfo(path).isRelative()) {
            sendErrorReply(QDBusError::InvalidArgs,
                           QStringLiteral("not an absolute path: \"%1\"").arg(path));
            return;
        }
    }
    // After the reply: opening may show a dialog (a file it cannot load),
    // whose event loop must not hold the caller's call open.
    if (m_host.openFiles)
        QMetaObject::invokeMethod(
            this, [this, paths] { m_host.openFiles(paths); }, Qt::QueuedConnection);
}

void DBusService::ShowMain() {
    // Queued, so the slot returns and the caller's empty reply goes out first.
    if (m_host.showMain)
        QMetaObject::invokeMethod(
            this, [this] { m_host.showMain(); }, Qt::QueuedConnection);
}
