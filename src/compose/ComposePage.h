#pragma once

#include "mail/ComposeFields.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class AccountTable;
class OwnAddressBook;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SystemAddressBook;
class AttachmentsDialog;
class RecipientPicker;
class SubjectDialog;
class MessageStore;
struct Preferences;

// The "EMail" page's compose panel: sender, recipients, subject and
// attachments above, and the message body ("EMail Body") that the main
// window puts into its lower page control.  The recipient fields are the
// only lasting record of the recipients; the composed message's lists
// follow them on every change.
class ComposePage : public QWidget, public ComposeFields {
    Q_OBJECT
public:
    struct Host {
        Prompter& prompter;
        Preferences& prefs;
        AccountTable& accounts;
        const SystemAddressBook& system;
        MessageStore* store = nullptr;    // the message store; none: an empty book
        SubjectDialog* subject = nullptr; // the subject builder, when there is one
        // Opens the preferences with all their pages, modally.
        std::function<void()> openPreferences;
        // Tells the preferences that the next showing is for an account.
        std::function<void(bool)> setAccountSetupRequest;
    };

    explicit ComposePage(Host host, QWidget* parent = nullptr);
    ~ComposePage() override;

    // The "EMail Body" page with the body editor, for the lower page control.
    QWidget* bodyPage() const { return m_bodyPage; }
    RecipientPicker& picker() const { return *m_picker; }
    // True only while ensureAccountSetUp has the preferences open.
    bool accountSetupRequest() const { return m_accountSetupRequest; }
    // How the attachments dialog runs: exec() unless a test drives it.
    void setAttachmentsRunner(std::function<int(AttachmentsDialog&)> run);
    // How the subject builder runs, likewise.
    void setSubjectRunner(std::function<int()> run);

    // ComposeFields
    QString toText() const override;
    QString ccText() const override;
    QString bccText() const override;
    MailAddressList recipients() const override { return m_lists[0]; }
    MailAddressList ccList() const override { return m_lists[1]; }
    MailAddressList bccList() const override { return m_lists[2]; }
    QString subject() const override;
    void setSubject(const QString& subject) override;
    QStringList bodyMemoLines() const override;
    QString attachmentListText() const override { return m_attachmentListText; }
    bool resolveRecipients() override;

public Q_SLOTS:
    // The "To:", "CC:" and "BCC:" buttons and the fields' own buttons.
    void pickRecipients();
    // Fills the "From:" list with the accounts, the current one chosen.
    void reloadAccounts();
    void selectAccount(int index);
    // Opens the preferences for an account when the current one lacks its
    // server or address.
    void ensureAccountSetUp();
    void clearSelectedContacts();
    void editAttachments();
    void buildSubject();
    // "New": an empty message, no contact selected.
    void newMessage();
    void setAttachmentListText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    QLineEdit* recipientField(int field, const char* name);
    void fieldChanged(int field);
    void refreshAttachmentView();
    void writeField(int field, const QString& text);
    QLineEdit* field(int index) const;

    Host m_host;
    std::unique_ptr<MessageStore> m_noStore;
    std::unique_ptr<OwnAddressBook> m_book;
    RecipientPicker* m_picker = nullptr;
    std::function<int(AttachmentsDialog&)> m_runAttachments;
    std::function<int()> m_runSubject;

    QLabel* m_fromLabel = nullptr;
    QComboBox* m_fromCombo = nullptr;
    std::array<QPushButton*, 3> m_recipientButtons{}; // "To:", "CC:", "BCC:"
    QLineEdit* m_toEdit = nullptr;
    QLineEdit* m_ccEdit = nullptr;
    QLineEdit* m_bccEdit = nullptr;
    std::array<QToolButton*, 3> m_checkButtons{}; // the fields' own buttons
    QPushButton* m_subjectButton = nullptr;
    QLineEdit* m_subjectEdit = nullptr;
    QLabel* m_attachmentsLabel = nullptr;
    QToolButton* m_attachmentsButton = nullptr; // opens the attachments dialog
    QListWidget* m_attachmentView = nullptr;
    QWidget* m_bodyPage = nullptr;
    QPlainTextEdit* m_bodyEdit = nullptr;

    std::array<MailAddressList, 3> m_lists;
    QString m_attachmentListText;
    bool m_writingRecipients = false;
    bool m_refillingFrom = false;
    bool m_accountSetupRequest = false;
};
