/*
 * Exchanges JSON messages with a browser's DevTools over a WebSocket. call gives each request a
 * rising id and stores its reply with a single-shot timer, then sends it. onText routes messages
 * that carry an id to finish and emits every other message as an event. finish removes the entry
 * before answering, so each reply runs at most once: a late answer after a timeout is ignored, and
 * so is a timeout after the answer. A disconnect fails every pending call. Calls made before
 * `opened` are answered asynchronously with an error.
 */
#include "platform/DevToolsConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

DevToolsConnection::DevToolsConnection(QObject* parent)
    : QObject(parent)
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)) {
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_open = true;
        Q_EMIT opened();
    });
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        // Tells a close after a working connection apart from a connection that never opened,
        // whose error string then explains why.
        const bool wasOpen = m_open;
        m_open = false;
        // Pending replies get their error before `failed` is emitted.
        failAll(QStringLiteral("the browser closed the connection"));
        Q_EMIT failed(wasOpen ? QStringLiteral("the browser closed the connection")
                              : QStringLiteral("no connection to the browser: ") +
                                    m_socket->errorString());
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &DevToolsConnection::onText);
    // Screenshots of whole pages come as one large message.
    m_socket->setMaxAllowedIncomingMessageSize(512 * 1024 * 1024);
    // 512 MiB, that is 536,870,912 bytes, for both the whole message and a single frame.
    m_socket->setMaxAllowedIncomingFrameSize(512 * 1024 * 1024);
}

DevToolsConnection::~DevToolsConnection() {
    // No callback may run into an owner that is going away.
    for (Pending& p : m_pending)
        delete p.timer;
    m_pending.clear();
    // Cut first, so the disconnected signal that abort may raise cannot run failAll or emit into
    // this object.
    m_socket->disconnect(this);
    m_socket->abort();
}

void DevToolsConnection::open(const QUrl& webSocketUrl) {
    m_socket->open(webSocketUrl);
}

bool DevToolsConnection::isOpen() const {
    return m_open;
}

void DevToolsConnection::close() {
    m_socket->close();
}

void DevToolsConnection::call(const QString& method, const QJsonObject& params, Reply reply,
                              int timeoutMs) {
    if (!m_open) {
        // Answered later, never from inside the call: callers may rely on it.
        QTimer::singleShot(0, this, [method, reply = std::move(reply)] {
            reply({}, method + QStringLiteral(": no connection to the browser"));
        });
        return;
    }
    const int id = m_nextId++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // A timeout goes through finish, which erases the entry, so an answer arriving afterwards
    // finds nothing at the return below.
    connect(timer, &QTimer::timeout, this, [this, id, method] {
        finish(id, {}, method + QStringLiteral(": the browser did not answer in time"));
    });
    // Prefixes errors with the method unless they already start with it. For example, "Not
    // allowed" from Page.navigate becomes "Page.navigate: Not allowed", while timeout texts stay
    // as they are.
    m_pending.insert(id, Pending{[method, reply = std::move(reply)](const QJsonObject& result,
                                                                    const QString& error) {
                                     reply(result, error.isEmpty() || error.startsWith(method)
                                                       ? error
                                                       : method + QStringLiteral(": ") + error);
                                 },
                                 timer});
    // Started before sending, so the time limit covers the whole round trip.
    timer->start(timeoutMs);
    const QJsonObject message{{QStringLiteral("id"), id},
                              {QStringLiteral("method"), method},
                              {QStringLiteral("params"), params}};
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void DevToolsConnection::evaluate(
    const QString& expression,
    std::function<void(const QJsonValue& value, const QString& error)> reply, int timeoutMs) {
    // returnByValue returns the result as JSON rather than a remote object handle, and
    // awaitPromise waits for a promise to settle.
    const QJsonObject params{{QStringLiteral("expression"), expression},
                             {QStringLiteral("returnByValue"), true},
                             {QStringLiteral("awaitPromise"), true}};
    call(
        QStringLiteral("Runtime.evaluate"), params,
        [reply = std::move(reply)](const QJsonObject& result, const QString& error) {
            if (!error.isEmpty())
                return reply({}, error);
            // Present only when the expression threw. The exception's description is preferred,
            // otherwise the details' text.
            const QJsonObject thrown = result.value(QStringLiteral("exceptionDetails")).toObject();
            if (!thrown.isEmpty()) {
                const QString text = thrown.value(QStringLiteral("exception"))
                                         .toObject()
                                         .value(QStringLiteral("description"))
                                         .toString(thrown.value(QStringLiteral("text")).toString());
                return reply({}, QStringLiteral("Runtime.evaluate: ") + text);
            }
            // When the result has no "value", the reply gets an undefined QJsonValue and no error.
            reply(result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")),
                  {});
        },
        timeoutMs);
}

void DevToolsConnection::onText(const QString& text) {
    // Text that is not JSON gives an empty object, which has no id and is emitted as an event with
    // an empty method.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains(QStringLiteral("id"))) {
        const QJsonObject error = message.value(QStringLiteral("error")).toObject();
        finish(message.value(QStringLiteral("id")).toInt(),
               message.value(QStringLiteral("result")).toObject(),
               error.isEmpty() ? QString() : error.value(QStringLiteral("message")).toString());
        return;
    }
    Q_EMIT event(message.value(QStringLiteral("method")).toString(),
                 message.value(QStringLiteral("params")).toObject());
}

void DevToolsConnection::finish(int id, const QJsonObject& result, const QString& error) {
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return; // answered after its time ran out
    // Taken out and erased before the reply runs, so the reply may start new calls or trigger
    // failAll without meeting this entry again.
    Pending pending = std::move(*it);
    m_pending.erase(it);
    // deleteLater, because finish may be running from this timer's own timeout signal.
    pending.timer->deleteLater();
    pending.reply(result, error);
}

void DevToolsConnection::failAll(const QString& reason) {
    // The ids are copied first because finish erases entries from m_pending during the loop.
    const QList<int> ids = m_pending.keys();
    for (int id : ids)
        finish(id, {}, reason);
}
