#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// One call to an XDG desktop portal that answers through a Request object:
// the call returns the request's path at once, the answer comes later as
// its Response signal.  The signal is subscribed to before the call, on
// the path the handle token predicts, so a quick answer cannot be missed.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.freedesktop.portal.Desktop";
    static constexpr const char* Path = "/org/freedesktop/portal/desktop";

    struct Answer {
        bool answered = false; // a Response came in time
        uint response = 2;     // 0 done, 1 cancelled by the user, 2 other
        QVariantMap results;
        QString error; // why there was no answer
    };

    explicit PortalRequest(QDBusConnection bus = QDBusConnection::sessionBus());

    // Calls `method` with `arguments` followed by `options` (which gets the
    // handle token) and waits, with the event loop running, at most
    // `timeoutMs` for the answer.
    Answer run(const QString& interface, const QString& method, const QVariantList& arguments,
               QVariantMap options, int timeoutMs);

    // Whether the portal offers `interface` (it has a version property).
    static bool offers(const QDBusConnection& bus, const QString& interface);
    // A handle token not used before in this process.
    static QString newToken(const QString& prefix);
    // The request path the portal makes for `token` from this connection.
    static QString requestPath(const QDBusConnection& bus, const QString& token);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results);

private:
    QDBusConnection m_bus;
    Answer m_answer;
    bool m_done = false;
};
