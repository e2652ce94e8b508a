#pragma once

#include "store/MessageStore.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class AccountTable;
class Prompter;
class QSettings;
class QWidget;
class OutboxWindow;
class SentItemsWindow;
struct BusyFlags;
struct Preferences;

// The main window's mailbox windows: "Manage Outbox", made once and shown
// again whenever asked, and "Sent Items", made for each opening.
class MailboxWindows : public QObject {
    Q_OBJECT
public:
    struct Host {
        QWidget* window;
        std::function<MessageStore*()> store;
        Prompter& prompter;
        BusyFlags& busy;
        Preferences& prefs;
        AccountTable& accounts;
        // Any comment edit in place ends before a mailbox window opens.
        std::function<void()> endCommentEdit;
    };

    MailboxWindows(Host host, QObject* parent = nullptr);
    ~MailboxWindows() override;

    // Where the windows keep their layout; none until start-up opened it.
    void setSettings(QSettings* settings) { m_settings = settings; }

    // The message viewer and the recipient picker, from their own parts.
    using MessageOpener = std::function<void(Mailbox, qint64 id)>;
    using RecipientChooser =
        std::function<bool(QStringList& to, QStringList& cc, QStringList& bcc)>;
    void setMessageOpener(MessageOpener open) { m_openMessage = std::move(open); }
    void setRecipientPicker(RecipientChooser pick) { m_pickRecipients = std::move(pick); }

    // Both modal; nothing without an open message store.
    void manageOutbox();
    void manageSent();
    OutboxWindow* outbox() const { return m_outbox.get(); }

private:
    Host m_host;
    QSettings* m_settings = nullptr;
    MessageOpener m_openMessage;
    RecipientChooser m_pickRecipients;
    // Parented to the main window for its place on screen, owned here.
    std::unique_ptr<OutboxWindow> m_outbox;
};
