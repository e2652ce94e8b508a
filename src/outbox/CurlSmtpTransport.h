#pragma once

#include "outbox/SmtpTransport.h"

#include <memory>

class QThread;
class CurlSmtpWorker;

// The mail server over libcurl: SMTP with STARTTLS or implicit TLS,
// AUTH PLAIN or LOGIN as the server offers, certificates verified.  With
// security None a login still goes encrypted where the server offers
// STARTTLS, and otherwise only as the user allows.  A server silent for
// longer than the response timeout fails the send, whatever it was asked.  A
// worker thread owns the connection; calls are queued to it.
class CurlSmtpTransport : public SmtpTransport {
    Q_OBJECT
public:
    explicit CurlSmtpTransport(QObject* parent = nullptr);
    ~CurlSmtpTransport() override;

    void setSettings(const SmtpSettings& settings) override;
    bool isConnected() const override;
    void send(const SmtpEnvelope& envelope, const QByteArray& message,
              OnAccepted onAccepted = {}) override;
    quint64 sendHeld(const SmtpEnvelope& envelope, const QByteArray& message,
                     OnAccepted onAccepted = {}) override;
    void settle(quint64 ticket, bool go) override;
    void disconnectFromHost() override;
    void abort() override;
    void answerClearPassword(bool allow) override;

private:
    QThread* m_thread = nullptr;
    CurlSmtpWorker* m_worker = nullptr;
    quint64 m_tickets = 0; // the last send's ticket
};
