#include "outbox/OutboxWindow.h"

#include "outbox/MailboxModel.h"
#include "outbox/MailboxSender.h"

#include <QToolButton>

OutboxWindow::OutboxWindow(MailboxHost host, QWidget* parent)
    : MailboxWindow(std::move(host),
                    {Mailbox::Outbox,
                     QStringLiteral("frmManageOutbox"),
                     QStringLiteral("Manage Outbox"),
                     {803, 486},
                     272,
                     QStringLiteral("SentForm "),
                     QStringLiteral("OutboxFormSortColumn"),
                     {100, 100, 293, 92, 64},
                     QStringLiteral("Send")},
                    parent) {
    bnSendAll = addButton(QStringLiteral("bnSendAll"), QStringLiteral("Send all messages"));
    connect(bnSend, &QToolButton::clicked, this, &OutboxWindow::bnSendClick);
    connect(bnSendAll, &QToolButton::clicked, this, &OutboxWindow::bnSendAllClick);
}

void OutboxWindow::bnSendClick() {
    if (!canSend() || !reachable())
        return;
    beginSending();
    sender().send(model().currentId());
}

void OutboxWindow::bnSendAllClick() {
    if (!canSend() || !reachable())
        return;
    beginSending();
    sender().sendAll();
}
