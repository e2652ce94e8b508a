#pragma once

#include "outbox/MailboxWindow.h"

#include <QStringList>

// "Sent Items": the messages sent, to send again or forward.
class SentItemsWindow : public MailboxWindow {
    Q_OBJECT
public:
    explicit SentItemsWindow(MailboxHost host, QWidget* parent = nullptr);

    using PickRecipients = std::function<bool(QStringList& to, QStringList& cc, QStringList& bcc)>;
    // The recipient picker, shown modally with its To, CC and BCC entries
    // as they were left; false when it was not confirmed.  Without it
    // Forward ends as a cancelled picker does.
    void setRecipientPicker(PickRecipients picker) { m_pickRecipients = std::move(picker); }

public Q_SLOTS:
    void sendCurrentAgain();
    void forwardCurrent();

private:
    PickRecipients m_pickRecipients;
    QToolButton* m_forwardButton = nullptr;
    QMenu* m_contextMenu = nullptr;
    QStringList m_to, m_cc, m_bcc;
};
