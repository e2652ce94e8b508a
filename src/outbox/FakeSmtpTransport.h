#pragma once

#include "outbox/SmtpTransport.h"

#include <QList>

// A mail server in memory for the window tests: it takes every message,
// or answers with the errors it is given, and can hold a send until the
// test releases or cancels it.  Its status texts and signals follow the
// real transport's order.
class FakeSmtpTransport : public SmtpTransport {
    Q_OBJECT
public:
    struct Sent {
        SmtpEnvelope envelope;
        QByteArray message;
    };

    using SmtpTransport::SmtpTransport;

    void setSettings(const SmtpSettings& settings) override { this->settings = settings; }
    bool isConnected() const override { return m_connected; }
    void send(const SmtpEnvelope& envelope, const QByteArray& message) override;
    void disconnectFromHost() override;
    void abort() override;

    // Lets a held send finish as its reply says.
    void release();
    bool holding() const { return m_held.has_value(); }

    SmtpSettings settings;
    QList<Sent> sent;
    // The reply to each send in turn: empty accepts, a text is the error.
    // Sends past the end are accepted.
    QStringList replies;
    // Sends wait for release() or abort().
    bool hold = false;
    int connections = 0;

private:
    void finish(const Sent& message);

    bool m_connected = false;
    int m_sends = 0;
    std::optional<Sent> m_held;
};
