#include "outbox/SentItemsWindow.h"

#include "common/Prompter.h"
#include "outbox/ForwardRecipients.h"
#include "outbox/MailboxModel.h"
#include "outbox/MailboxSender.h"

#include <QMenu>
#include <QTableView>
#include <QToolButton>

namespace {

const QString AlreadySent = QStringLiteral("This message have already been sent. ");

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
    bnForward = addButton(QStringLiteral("bnForward"), QStringLiteral("Forward"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(PopupMenu1->addAction(QStringLiteral("Send again")), &QAction::triggered, this,
            &SentItemsWindow::bnSendClick);
    connect(PopupMenu1->addAction(QStringLiteral("Forward")), &QAction::triggered, this,
            &SentItemsWindow::bnForwardClick);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at));
    });
    connect(bnSend, &QToolButton::clicked, this, &SentItemsWindow::bnSendClick);
    connect(bnForward, &QToolButton::clicked, this, &SentItemsWindow::bnForwardClick);
}

void SentItemsWindow::bnSendClick() {
    if (!canSend())
        return;
    if (prompter().confirm(AlreadySent + QStringLiteral("Do you want to send it again?"),
                           Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    if (!reachable())
        return;
    beginSending();
    sender().sendAgain(model().currentId());
}

void SentItemsWindow::bnForwardClick() {
    if (!canSend())
        return;
    if (prompter().confirm(AlreadySent + QStringLiteral("Do you want to forward it?"),
                           Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    if (!reachable())
        return;
    beginSending();
    MailAddressList lists[3];
    for (;;) {
        if (!pickRecipients || !pickRecipients(m_to, m_cc, m_bcc)) {
            endSending();
            return;
        }
        const std::pair<const QStringList*, const char*> fields[] = {
            {&m_to, "To:"}, {&m_cc, "CC:"}, {&m_bcc, "BCC:"}};
        for (int i = 0; i < 3; ++i) {
            const JoinedRecipients joined = joinRecipientEntries(*fields[i].first);
            if (joined.cut)
                prompter().warning(recipientsCutWarning(QLatin1String(fields[i].second)));
            lists[i] = parseAddressList(joined.text);
        }
        if (!lists[0].isEmpty())
            break;
        prompter().error(QStringLiteral("Message recipients (\"TO\") not defined."));
    }
    sender().forward(model().currentId(), lists[0], lists[1], lists[2]);
}
