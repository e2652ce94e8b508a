/*
 * The Outbox window: it gives MailboxWindow the Outbox's table, names, sizes and column widths,
 * and adds a "Send all" button beside the inherited Send button. Both send slots pass the same
 * guards, canSend() and then reachable(), before beginSending() and the hand-over to the sender.
 */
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
    // Added after the base constructor has built the toolbar, so the button follows the inherited
    // ones.
    m_sendAllButton = addButton(QStringLiteral("bnSendAll"), QStringLiteral("Send all messages"));
    connect(sendButton(), &QToolButton::clicked, this, &OutboxWindow::sendCurrent);
    connect(m_sendAllButton, &QToolButton::clicked, this, &OutboxWindow::sendAll);
}

void OutboxWindow::sendCurrent() {
    if (!canSend() || !reachable())
        return;
    // Marks the window as sending before the sender starts, so a second click meets canSend()'s
    // running-send guard.
    beginSending();
    sender().send(model().currentId());
}

void OutboxWindow::sendAll() {
    if (!canSend() || !reachable())
        return;
    beginSending();
    sender().sendAll();
}
