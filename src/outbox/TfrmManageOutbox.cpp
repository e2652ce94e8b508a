/*
 * The Outbox window: it gives TfrmMailbox the Outbox's table, names, sizes and column widths, and
 * adds a "Send all" button beside bnSend. Both click slots pass canSend() and then reachable()
 * before beginSending() and the hand-over to the sender.
 */
#include "outbox/TfrmManageOutbox.h"

#include "outbox/MailboxModel.h"
#include "outbox/MailboxSender.h"

#include <QToolButton>

TfrmManageOutbox::TfrmManageOutbox(MailboxHost host, QWidget* parent)
    : TfrmMailbox(std::move(host),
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
    // Added after the base constructor has built the toolbar, so the button follows the inherited
    // ones.
    bnSendAll = addButton(QStringLiteral("bnSendAll"), QStringLiteral("Send all messages"));
    connect(bnSend, &QToolButton::clicked, this, &TfrmManageOutbox::bnSendClick);
    connect(bnSendAll, &QToolButton::clicked, this, &TfrmManageOutbox::bnSendAllClick);
}

void TfrmManageOutbox::bnSendClick() {
    if (!canSend() || !reachable())
        return;
    // Marks the window as sending before the sender starts, so a second click meets canSend()'s
    // running-send guard.
    beginSending();
    sender().send(model().currentId());
}

void TfrmManageOutbox::bnSendAllClick() {
    if (!canSend() || !reachable())
        return;
    beginSending();
    sender().sendAll();
}
