#pragma once

#include "accounts/EmailAccount.h"
#include "outbox/SmtpTransport.h"
#include "store/MessageStore.h"

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

class MailboxModel;
class QAction;
class MailboxSender;
class Prompter;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSettings;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;
class SmtpTransport;

// What a mailbox window needs of the program.
struct MailboxHost {
    MessageStore& store;
    Prompter& prompter;
    // The main window's Sending flag: set while this window sends.
    bool& sending;
    // The current sender account, as sending sees it.
    std::function<EmailAccount()> account;
    // The preference "Move to \"Sent Items\" after send".
    std::function<bool()> moveToSent = [] { return true; };
    // The settings store; the layout is read from and written to its group
    // "Common" when that exists.  None: nothing read or written.
    QSettings* settings = nullptr;
    // The connection to the mail server; the real one when not given.
    std::function<std::unique_ptr<SmtpTransport>()> makeTransport;
    // Whether mail can go out at all (Reachability's isConnected).
    std::function<bool(const QString& host)> isConnected;
    // Certificate authorities besides the system's (a company's own).
    QString caFile;
    // Remembers with the current account that its password may go to host
    // unencrypted.  None: the answer lasts for this window's sends only.
    std::function<void(const QString& host)> allowClearPassword;
    // The account that sends a stored message from `from`: the one with
    // that sender address, else the one the user picks (none: declined).
    // Unset, every message goes with the current account.
    std::function<std::optional<EmailAccount>(const MailAddress& from)> accountFor;
};

// What tells the two mailbox windows apart.
struct MailboxKind {
    Mailbox box;
    QString objectName;
    QString caption;
    QSize size;
    int splitterPosition;
    // The layout values' prefix ("SentForm " for the Outbox window and
    // "OutBoxForm " for Sent Items: the names are crossed over in the
    // stored settings, and kept so) and the sort state's value.
    QString layoutPrefix;
    QString sortValue;
    int widths[5];
    QString sendText;
};

// A mailbox window: the message list of one table, the toolbar that moves
// through it, deletes and sends, and the status log of the mail server.
// The Outbox and Sent Items windows are this with their own data and
// commands.
class MailboxWindow : public QDialog {
    Q_OBJECT
public:
    MailboxWindow(MailboxHost host, MailboxKind kind, QWidget* parent = nullptr);
    ~MailboxWindow() override;

    // What a double click on a message does; nothing happens without it.
    void setMessageOpener(std::function<void(Mailbox, qint64 id)> opener) {
        m_openMessage = std::move(opener);
    }

    MailboxModel& model() const { return *m_model; }
    MailboxSender& sender() const { return *m_sender; }
    bool isSending() const { return m_host.sending; }
    // The ID of the selected list row (0 for none).
    qint64 selectedId() const;
    void selectRow(int row);
    void setSplitterPosition(int position);

public Q_SLOTS:
    // The arrow buttons: they go by table order, not by the list's.
    void showFirst();
    void showPrevious();
    void showNext();
    void showLast();
    void deleteCurrent();
    void cancelSending();

protected:
    // The guards every send shares: messages there, a row with an ID, no
    // send running.
    bool canSend() const;
    // The connection settings of the current account; false (the user told)
    // without a server.
    bool prepareAccount();
    bool takeSettings();
    SmtpSettings settingsOf(const EmailAccount& account) const;
    // Reachability, with the message when there is none.
    bool reachable();
    void beginSending();
    // The end of a send that never started (a forward with no recipients).
    void endSending();
    Prompter& prompter() const { return m_host.prompter; }
    // The list again in table order, the current message selected.
    void fillList();
    QToolButton* addButton(const QString& name, const QString& text, const QIcon& icon = {});
    QToolButton* sendButton() const { return m_sendButton; }
    QTableView* messageList() const { return m_messageList; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void prepareForShow();
    void saveLayout();
    void moveCurrent(int to);
    void selectCurrent();
    void sendingDone(bool ok, const QString& error);
    bool askClearPassword(const QString& host);
    void updateRecordLabel();
    void openMessageAt(const QModelIndex& index);

    MailboxHost m_host;
    const MailboxKind m_kind;
    std::function<void(Mailbox, qint64 id)> m_openMessage;

    QToolBar* m_toolBar = nullptr;
    QToolButton* m_firstButton = nullptr;
    QToolButton* m_previousButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_lastButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QLabel* m_recordLabel = nullptr;
    QToolButton* m_sendButton = nullptr;
    QToolButton* m_cancelButton = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QToolButton* m_closeButton = nullptr;
    QSplitter* m_splitter = nullptr;
    QTableView* m_messageList = nullptr;
    QPlainTextEdit* m_statusLog = nullptr;

    MailboxModel* m_model = nullptr;
    std::unique_ptr<SmtpTransport> m_transport;
    MailboxSender* m_sender = nullptr;
    // The hidden grid of the layout: which field sits at each of the five
    // positions, and its width.
    struct GridColumn {
        QString field;
        int width;
    };
    QList<GridColumn> m_columns;
    int m_sortCandidate = -1;
    QAction* m_cancelAction = nullptr;
    // Close was asked for while a send ran: the send is cancelled and the
    // window closes when it has ended.
    bool m_closeWhenDone = false;
};
