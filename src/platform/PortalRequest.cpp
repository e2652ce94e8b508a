/*
 * Makes one portal call and waits for the Response signal of its request object. run() resets the
 * answer, works out the request path from a fresh handle token, subscribes to Response there and
 * then makes the blocking method call; if the reply names another path, the subscription moves
 * there. It then runs the event loop until onResponse has filled m_answer and set m_done, or until
 * the timer ends. Once subscribed, it unsubscribes on both the error return and the normal return.
 */
#include "platform/PortalRequest.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QTimer>

#include <atomic>

namespace {
constexpr const char* RequestInterface = "org.freedesktop.portal.Request";
}

PortalRequest::PortalRequest(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

QString PortalRequest::newToken(const QString& prefix) {
    // The pid together with a process-wide atomic counter keeps tokens unique within the process:
    // prefix "p", pid 4242 and the third call give "p4242_3".
    static std::atomic<int> counter{0};
    return QStringLiteral("%1%2_%3")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

QString PortalRequest::requestPath(const QDBusConnection& bus, const QString& token) {
    // ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalRequest::offers(const QDBusConnection& bus, const QString& interface) {
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QLatin1String(Service), QLatin1String(Path),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Asks for the interface's version property; any proper reply, whatever its value, counts as
    // offered. Blocks for up to 5 s.
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalRequest::Answer PortalRequest::run(const QString& interface, const QString& method,
                                         const QVariantList& arguments, QVariantMap options,
                                         int timeoutMs) {
    // Resetting first lets the same PortalRequest be run more than once.
    m_answer = Answer();
    m_done = false;
    if (!m_bus.isConnected()) {
        m_answer.error = QStringLiteral("there is no session bus");
        return m_answer;
    }
    const QString token = newToken(QStringLiteral("pictavo"));
    // `options` is a by-value copy, so the token is added only to this call.
    options.insert(QStringLiteral("handle_token"), token);
    QString path = requestPath(m_bus, token);
    const auto subscribe = [this](const QString& at, bool on) {
        const QString service = QLatin1String(Service);
        const QString iface = QLatin1String(RequestInterface);
        const QString name = QStringLiteral("Response");
        const char* slot = SLOT(onResponse(uint, QVariantMap));
        return on ? m_bus.connect(service, at, iface, name, this, slot)
                  : m_bus.disconnect(service, at, iface, name, this, slot);
    };
    subscribe(path, true);

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                                       interface, method);
    QVariantList all = arguments;
    all << options;
    call.setArguments(all);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
    // The reply carries only the request handle; an error ends the run here with the bus's
    // message, or with its error name when there is no message.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        subscribe(path, false);
        m_answer.error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return m_answer;
    }
    // Portals older than handle tokens choose the path themselves.
    const QString given = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!given.isEmpty() && given != path) {
        subscribe(path, false);
        path = given;
        subscribe(path, true);
    }
    // The wait is skipped when onResponse has already run.
    if (!m_done) {
        // The timer's event ends the wait at the latest.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(timeoutMs);
        // WaitForMoreEvents sleeps until some event comes, and the timer's expiry is such an
        // event. Other events of the application are handled during the wait.
        while (!m_done && timer.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    subscribe(path, false);
    if (!m_done)
        m_answer.error = QStringLiteral("the desktop portal did not answer within %1 seconds")
                             .arg(timeoutMs / 1000);
    return m_answer;
}

// Reached only through the subscribed path; a second Response would overwrite the first.
void PortalRequest::onResponse(uint response, const QVariantMap& results) {
    m_answer.answered = true;
    m_answer.response = response;
    m_answer.results = results;
    m_done = true;
}
