#pragma once

#include "outbox/TfrmMailbox.h"

// "Manage Outbox": the queued messages, sent one at a time or all at once.
class TfrmManageOutbox : public TfrmMailbox {
    Q_OBJECT
public:
    explicit TfrmManageOutbox(MailboxHost host, QWidget* parent = nullptr);

    QToolButton* bnSendAll = nullptr;

public Q_SLOTS:
    void bnSendClick();
    void bnSendAllClick();
};
