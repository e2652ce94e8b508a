/*
 * The Sent Items window: it gives MailboxWindow the Sent table's settings, adds a Forward button
 * and a right-click menu with the same two commands, and asks before anything already sent goes
 * out again. Sending again and forwarding share one order: canSend(), the user's confirmation,
 * reachable(), then beginSending(). Forward also asks for recipients, through a picker the program
 * supplies, before the sender gets the message.
 */
#include "outbox/SentItemsWindow.h"

#include "common/Prompter.h"
#include "outbox/MailboxModel.h"
#include "outbox/MailboxSender.h"

#include <QMenu>
#include <QTableView>
#include <QToolButton>

namespace {

// The shared opening of both confirmations; each appends its own question.
const QString AlreadySent = QStringLiteral("This message has already been sent. ");

} // namespace

SentItemsWindow::SentItemsWindow(MailboxHost host, QWidget* parent)
    : MailboxWindow(std::move(host),
                    {Mailbox::Sent,
                     QStringLiteral("frmManageSent"),
                     QStringLiteral("Sent Items"),
                     {828, 518},
                     265,
                     QStringLiteral("OutBoxForm "),
                     QStringLiteral("SentFormSortColumn"),
                     {100, 100, 300, 86, 77},
                     QStringLiteral("Send again")},
                    parent) {
    m_forwardButton = addButton(QStringLiteral("bnForward"), QStringLiteral("Forward"));
    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_contextMenu->addAction(QStringLiteral("Send again")), &QAction::triggered, this,
            &SentItemsWindow::sendCurrentAgain);
    connect(m_contextMenu->addAction(QStringLiteral("Forward")), &QAction::triggered, this,
            &SentItemsWindow::forwardCurrent);
    QTableView* list = messageList();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request comes in viewport coordinates, so it is mapped from the list's viewport to place
    // the menu under the pointer.
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        m_contextMenu->popup(list->viewport()->mapToGlobal(at));
    });
    connect(sendButton(), &QToolButton::clicked, this, &SentItemsWindow::sendCurrentAgain);
    connect(m_forwardButton, &QToolButton::clicked, this, &SentItemsWindow::forwardCurrent);
}

void SentItemsWindow::sendCurrentAgain() {
    if (!canSend())
        return;
    // Any answer but Yes, a closed prompt included, stops here before reachability is checked.
    if (prompter().confirm(AlreadySent + QStringLiteral("Do you want to send it again?"),
                           Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    if (!reachable())
        return;
    beginSending();
    sender().sendAgain(model().currentId());
}

void SentItemsWindow::forwardCurrent() {
    if (!canSend())
        return;
    if (prompter().confirm(AlreadySent + QStringLiteral("Do you want to forward it?"),
                           Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    if (!reachable())
        return;
    // Begun before the picker is shown, so every way out of the loop below must either forward or
    // call endSending().
    beginSending();
    MailAddressList lists[3];
    // Repeats until the To field holds an address: an empty To shows the error and opens the
    // picker again, keeping what was typed in m_to, m_cc and m_bcc.
    for (;;) {
        if (!m_pickRecipients || !m_pickRecipients(m_to, m_cc, m_bcc)) {
            endSending();
            return;
        }
        const QStringList* fields[] = {&m_to, &m_cc, &m_bcc};
        for (int i = 0; i < 3; ++i)
            lists[i] = parseAddressList(fields[i]->join(QLatin1Char(',')));
        if (!lists[0].isEmpty())
            break;
        prompter().error(QStringLiteral("Message recipients (\"TO\") not defined."));
    }
    sender().forward(model().currentId(), lists[0], lists[1], lists[2]);
}
