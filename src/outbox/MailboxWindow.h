#pragma once

#include "accounts/EmailAccount.h"
#include "store/MessageStore.h"

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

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
    // Whether mail can go out at all (Reachability's IsConnected).
    std::function<bool(const QString& host)> isConnected;
    // Certificate authorities besides the system's (a company's own).
    QString caFile;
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

    // A double click on a message; nothing happens without it.
    std::function<void(Mailbox, qint64 id)> openMessage;

    // Controls, by their names.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* bnFirst = nullptr;
    QToolButton* bnPrior = nullptr;
    QToolButton* bnNext = nullptr;
    QToolButton* bnLast = nullptr;
    QToolButton* bnDelete = nullptr;
    QLabel* lblRecord = nullptr;
    QToolButton* bnSend = nullptr;
    QToolButton* bnCancel = nullptr;
    QProgressBar* RzProgressBar1 = nullptr;
    QToolButton* bnClose = nullptr;
    QSplitter* RzSplitter1 = nullptr;
    QTableView* StringGrid1 = nullptr;
    QPlainTextEdit* mmStatus = nullptr;

    MailboxModel& model() const { return *m_model; }
    MailboxSender& sender() const { return *m_sender; }
    bool isSending() const { return m_host.sending; }
    // The ID of the selected list row (0 for none).
    qint64 selectedId() const;
    void selectRow(int row);
    void setSplitterPosition(int position);

public Q_SLOTS:
    void bnFirstClick();
    void bnPriorClick();
    void bnNextClick();
    void bnLastClick();
    void bnDeleteClick();
    void bnCancelClick();
    void bnCloseClick();

protected:
    // The guards every send shares: messages there, a row with an ID, no
    // send running.
    bool canSend() const;
    // The connection settings of the current account; false (the user told)
    // without a server.
    bool FormActivate();
    bool takeSettings();
    // Reachability, with the message when there is none.
    bool reachable();
    void beginSending();
    // The end of a send that never started (a forward with no recipients).
    void endSending();
    Prompter& prompter() const { return m_host.prompter; }
    // The list again in table order, the current message selected.
    void fillList();
    QToolButton* addButton(const QString& name, const QString& text, const QIcon& icon = {});

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

    MailboxHost m_host;
    const MailboxKind m_kind;

private:
    void FormShow();
    void FormClose();
    void move(int to);
    void selectCurrent();
    void sendingDone(bool ok, const QString& error);
    void updateRecordLabel();
    void StringGrid1DblClick(const QModelIndex& index);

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
};
