#pragma once

#include "outbox/MailboxWindow.h"

#include <QStringList>

// "Sent Items": the messages sent, to send again or forward.
class SentItemsWindow : public MailboxWindow {
    Q_OBJECT
public:
    explicit SentItemsWindow(MailboxHost host, QWidget* parent = nullptr);

    // The recipient picker, shown modally with its To, CC and BCC entries
    // as they were left; false when it was not confirmed.  Without it
    // Forward ends as a cancelled picker does.
    std::function<bool(QStringList& to, QStringList& cc, QStringList& bcc)> pickRecipients;

    QToolButton* bnForward = nullptr;
    QMenu* PopupMenu1 = nullptr;

public Q_SLOTS:
    void bnSendClick();
    void bnForwardClick();

private:
    QStringList m_to, m_cc, m_bcc;
};
