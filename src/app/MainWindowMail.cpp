#include "app/MainWindow.h"

#include "addressbook/RecipientPicker.h"
#include "app/MailboxWindows.h"
#include "app/SendCommands.h"
#include "compose/ComposePage.h"
#include "viewer/MessageViewer.h"

// Sending reads the compose page and queues into the Outbox; the mailbox
// windows open the viewer and, for a forward, the recipient picker.
void MainWindow::connectMail() {
    m_sending->setCompose(m_compose);
    m_sending->setShowOutbox([this] { m_mailboxes->manageOutbox(); });
    m_mailboxes->setMessageOpener([this](Mailbox box, qint64 id) {
        if (!m_dataModule)
            return;
        MessageViewer viewer(*m_dataModule, box, id, m_prompter, this);
        viewer.setPreferences(&m_prefs);
        viewer.setSettingsStore(m_settingsStore);
        viewer.exec();
    });
    m_mailboxes->setRecipientPicker([this](QStringList& to, QStringList& cc, QStringList& bcc) {
        RecipientPicker& picker = m_compose->picker();
        picker.setLists({to, cc, bcc});
        if (picker.pick() != QDialog::Accepted)
            return false;
        const std::array<QStringList, 3> chosen = picker.lists();
        to = chosen[RecipientPicker::To];
        cc = chosen[RecipientPicker::CC];
        bcc = chosen[RecipientPicker::BCC];
        return true;
    });
}
