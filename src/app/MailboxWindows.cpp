/*
 * Opens the outbox and sent-items windows over the current message store, each with a MailboxHost
 * built from this object's Host. The outbox window is made at its first opening and reused after
 * that. Sent items get a new window each time. Both windows run modally, and any edit in place
 * ends first.
 */
#include "app/MailboxWindows.h"

#include "accounts/AccountTable.h"
#include "app/MainState.h"
#include "common/Prompter.h"
#include "outbox/OutboxWindow.h"
#include "outbox/SentItemsWindow.h"
#include "settings/Preferences.h"

MailboxWindows::MailboxWindows(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {}

MailboxWindows::~MailboxWindows() = default;

namespace {

// The lambdas capture pointers to the host's objects, not the Host copy, so each call reads the
// current account and preference.
MailboxHost mailboxHost(const MailboxWindows::Host& h, MessageStore& store, QSettings* settings) {
    MailboxHost m{store, h.prompter, h.busy.Sending, {}, {}, settings, {}, {}, {}, {}};
    AccountTable* accounts = &h.accounts;
    m.account = [accounts] { return accounts->current(); };
    Prompter* prompter = &h.prompter;
    m.accountFor = [accounts, prompter](const MailAddress& from) {
        return accounts->accountForSender(from, *prompter);
    };
    Preferences* prefs = &h.prefs;
    m.moveToSent = [prefs] { return prefs->MoveToSentItems; };
    m.allowClearPassword = [accounts](const QString& host) { accounts->allowClearPassword(host); };
    // The authorities to trust, named the way every OpenSSL program takes
    // them (a company's own, a test server's); the system's otherwise.
    m.caFile = qEnvironmentVariable("SSL_CERT_FILE");
    return m;
}

} // namespace

void MailboxWindows::manageOutbox() {
    MessageStore* store = m_host.store();
    if (!store || !store->isOpen())
        return;
    m_host.endCommentEdit();
    // The outbox keeps the store and settings of its first opening; a later setSettings does not
    // reach it.
    if (!m_outbox)
        m_outbox =
            std::make_unique<OutboxWindow>(mailboxHost(m_host, *store, m_settings), m_host.window);
    // The opener is handed over again at every opening, so a later setMessageOpener takes effect.
    m_outbox->setMessageOpener(m_openMessage);
    m_outbox->exec();
}

void MailboxWindows::manageSent() {
    MessageStore* store = m_host.store();
    if (!store || !store->isOpen())
        return;
    m_host.endCommentEdit();
    SentItemsWindow sent(mailboxHost(m_host, *store, m_settings), m_host.window);
    sent.setMessageOpener(m_openMessage);
    sent.setRecipientPicker(m_pickRecipients);
    sent.exec();
}
