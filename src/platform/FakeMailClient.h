#pragma once

#include "platform/MailClient.h"

// Records every hand-over and answers with a chosen result.
class FakeMailClient final : public MailClient {
public:
    void send(const MailHandOver& message, Done done) override {
        sent.append(message);
        done(handsOver, handsOver ? QString() : why);
    }

    QList<MailHandOver> sent;
    bool handsOver = true;
    QString why = QStringLiteral("no mail client");
};
