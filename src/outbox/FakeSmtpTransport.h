#pragma once

#include "outbox/SmtpTransport.h"

#include <QList>
#include <QMap>

#include <optional>

// A mail server in memory for the window tests: it takes every message,
// or answers with the errors it is given, and can hold a send until the
// test releases or cancels it.  Its status texts and signals follow the
// real transport's order, held sends included: one waits for its verdict
// once its data is in, and only a message that ended counts as sent.
class FakeSmtpTransport : public SmtpTransport {
    Q_OBJECT
public:
    struct Sent {
        SmtpEnvelope envelope;
        QByteArray message;
        SmtpSettings settings; // the connection's it went over
    };

    using SmtpTransport::SmtpTransport;

    void setSettings(const SmtpSettings& settings) override { m_settings = settings; }
    bool isConnected() const override { return m_connected; }
    void send(const SmtpEnvelope& envelope, const QByteArray& message,
              OnAccepted onAccepted = {}) override;
    quint64 sendHeld(const SmtpEnvelope& envelope, const QByteArray& message,
                     OnAccepted onAccepted = {}) override;
    void settle(quint64 ticket, bool go) override;
    void disconnectFromHost() override;
    void abort() override;
    // Its server always offers encryption: it never asks.
    void answerClearPassword(bool) override {}

    // The reply to each send in turn: empty accepts, a text is the error.
    // Sends past the end are accepted.
    void setReplies(const QStringList& replies) { m_replies = replies; }
    // Sends wait for release() or abort().
    void setHold(bool hold) { m_hold = hold; }
    // Lets a held send finish as its reply says.
    void release();
    bool holding() const { return m_held.has_value(); }

    const SmtpSettings& settings() const { return m_settings; }
    const QList<Sent>& sent() const { return m_sent; }
    int connections() const { return m_connections; }
    // Held sends told not to end.
    int withdrawn() const { return m_withdrawn; }

private:
    struct Job {
        Sent message;
        quint64 ticket = 0;
        bool held = false;
        bool disconnect = false;
        OnAccepted onAccepted;
    };
    void enqueue(Job job);
    void pump();
    void run(const Job& job);
    void finish(const Job& job);
    void fail(const QString& why, bool started);

    SmtpSettings m_settings;
    SmtpSettings m_connection; // taken when a connection opens, as the real one does
    QList<Sent> m_sent;
    QStringList m_replies;
    bool m_hold = false;
    int m_connections = 0;
    int m_withdrawn = 0;
    bool m_connected = false;
    int m_sends = 0;
    quint64 m_tickets = 0;
    quint64 m_abortedUpTo = 0;
    bool m_lastFailed = false;
    bool m_busy = false;
    QList<Job> m_queue;
    std::optional<Job> m_held;          // waiting for release()
    std::optional<Job> m_awaitsVerdict; // a held send with its data in
    QMap<quint64, bool> m_verdicts;
};
