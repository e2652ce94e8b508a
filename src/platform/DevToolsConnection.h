#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QTimer;
class QWebSocket;

// One WebSocket to a browser's DevTools endpoint (a page or the browser
// itself), speaking its JSON commands.  Everything is asynchronous: a call
// returns at once and its answer comes back through the callback, so the
// windows stay alive while the browser works.  Every call has a time limit,
// and a socket that closes answers every open call with an error, so a
// caller never waits for an answer that cannot come.
class DevToolsConnection : public QObject {
    Q_OBJECT
public:
    // `error` is empty on success; otherwise it names what went wrong
    // ("timed out", the browser's own message, "connection closed").
    using Reply = std::function<void(const QJsonObject& result, const QString& error)>;

    static constexpr int DefaultTimeoutMs = 5000;

    explicit DevToolsConnection(QObject* parent = nullptr);
    ~DevToolsConnection() override;

    // Connects; `opened` or `failed` follows.
    void open(const QUrl& webSocketUrl);
    bool isOpen() const;
    void close();

    void call(const QString& method, const QJsonObject& params, Reply reply,
              int timeoutMs = DefaultTimeoutMs);

    // Runtime.evaluate of an expression whose value (after awaiting it, when
    // it is a promise) comes back as JSON; a script exception is an error.
    void evaluate(const QString& expression,
                  std::function<void(const QJsonValue& value, const QString& error)> reply,
                  int timeoutMs = DefaultTimeoutMs);

Q_SIGNALS:
    void opened();
    // The socket could not be opened, or closed; every open call has had
    // its error by then.
    void failed(const QString& reason);
    // A protocol event ("Page.frameNavigated", "Inspector.detached", ...).
    void event(const QString& method, const QJsonObject& params);

private:
    struct Pending {
        Reply reply;
        QTimer* timer = nullptr;
    };
    void onText(const QString& text);
    void failAll(const QString& reason);
    void finish(int id, const QJsonObject& result, const QString& error);

    QWebSocket* m_socket = nullptr;
    QHash<int, Pending> m_pending;
    int m_nextId = 1;
    bool m_open = false;
};
