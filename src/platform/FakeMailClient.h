#pragma once

#include "platform/MailClient.h"

// Records every hand-over and answers with a chosen result.
class FakeMailClient final : public MailClient {
public:
    void send(const MailHandOver& message, Done done) override {
        m_sent.append(message);
        done(m_handsOver, m_handsOver ? QString() : m_why, m_handsOver ? QString() : m_details);
    }

    const QList<MailHandOver>& sent() const { return m_sent; }
    // From now on the hand-over fails, for the reason given.
    void refuse(const QString& why = QStringLiteral("no mail client"),
                const QString& details = {}) {
        m_handsOver = false;
        m_why = why;
        m_details = details;
    }

private:
    QList<MailHandOver> m_sent;
    bool m_handsOver = true;
    QString m_why;
    QString m_details;
};
