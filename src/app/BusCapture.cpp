/*
 * Sends a capture request to whichever process owns the service name on the session bus, as a
 * blocking call bounded by the timeout, and turns the reply into a CaptureResult. With no bus or
 * no registered owner there is no answer at all. A failed reply, or one with fewer than two
 * arguments, becomes a result that carries only an explanatory message.
 */
#include "app/BusCapture.h"

#include "platform/DBusService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace BusCapture {

std::optional<CaptureResult> request(const CaptureRequest& request, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QLatin1String(DBusService::ServiceName);
    // Asked first, so a missing owner gives nullopt rather than a call that waits and ends in an
    // error result.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(service).value())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QLatin1String(DBusService::ObjectPath), service, QStringLiteral("Capture"));
    // Two arguments: the kind's name and the request as a map.
    call << CaptureRequest::nameOf(request.kind) << request.toMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    CaptureResult result;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        result.message = QStringLiteral("the running copy did not answer on the session bus: %1")
                             .arg(reply.errorMessage());
        return result;
    }
    const int code = reply.arguments().at(0).toInt();
    // Codes 0 to 3 map straight onto Outcome values; any other code, such as 7 or -1, becomes
    // Failed.
    result.outcome =
        code >= 0 && code <= 3 ? CaptureRequest::Outcome(code) : CaptureRequest::Outcome::Failed;
    result.message = reply.arguments().at(1).toString();
    return result;
}

} // namespace BusCapture
