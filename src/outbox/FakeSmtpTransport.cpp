#include "outbox/FakeSmtpTransport.h"

#include <QTimer>

void FakeSmtpTransport::send(const SmtpEnvelope& envelope, const QByteArray& message) {
    // Queued like the real one: the caller hears nothing before it returns.
    QTimer::singleShot(0, this, [this, envelope, message] {
        if (!m_connected) {
            Q_EMIT status(QStringLiteral("Resolving hostname %1.").arg(settings.host));
            Q_EMIT status(QStringLiteral("Connecting to %1.").arg(settings.host));
            Q_EMIT status(QStringLiteral("Connected."));
            m_connected = true;
            ++connections;
        }
        Q_EMIT workBegin(message.size());
        Q_EMIT work(message.size() / 2);
        if (hold)
            m_held = Sent{envelope, message};
        else
            finish({envelope, message});
    });
}

void FakeSmtpTransport::finish(const Sent& message) {
    Q_EMIT work(message.message.size());
    Q_EMIT workEnd();
    const QString reply = m_sends < replies.size() ? replies[m_sends] : QString();
    ++m_sends;
    if (reply.isEmpty()) {
        sent << message;
        Q_EMIT finished(true, QString());
    } else {
        m_connected = false;
        Q_EMIT finished(false, reply);
    }
}

void FakeSmtpTransport::release() {
    if (auto held = std::exchange(m_held, std::nullopt))
        finish(*held);
}

void FakeSmtpTransport::disconnectFromHost() {
    QTimer::singleShot(0, this, [this] {
        if (m_connected)
            Q_EMIT status(QStringLiteral("Disconnecting."));
        m_connected = false;
        Q_EMIT status(QStringLiteral("Disconnected."));
        Q_EMIT disconnected();
    });
}

void FakeSmtpTransport::abort() {
    if (!m_held)
        return;
    m_held.reset();
    m_connected = false;
    ++m_sends;
    QTimer::singleShot(0, this, [this] {
        Q_EMIT workEnd();
        Q_EMIT finished(false, QStringLiteral("Sending was cancelled."));
    });
}
