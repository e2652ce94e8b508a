#pragma once

#include "outbox/MailboxWindow.h"

// "Manage Outbox": the queued messages, sent one at a time or all at once.
class OutboxWindow : public MailboxWindow {
    Q_OBJECT
public:
    explicit OutboxWindow(MailboxHost host, QWidget* parent = nullptr);

public Q_SLOTS:
    void sendCurrent();
    void sendAll();

private:
    QToolButton* m_sendAllButton = nullptr;
};
