#pragma once

#include "accounts/EmailAccount.h"

#include <QDialog>

#include <functional>

class AccountTable;
class PasswordVault;
class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The account editor.  Its controls hold the selected account while it is
// shown; OK writes them to the account table (renaming the account), Cancel
// puts back what they held when it was shown and leaves the table alone.
class AccountDialog : public QDialog {
    Q_OBJECT
public:
    AccountDialog(AccountTable& table, Prompter& prompter, QWidget* parent = nullptr);

    // Asked whether saved passwords can reach the keyring; without it (or
    // when it says no) "Save password" keeps the password for the run only.
    void setPasswordVault(PasswordVault* vault) { m_vault = vault; }
    // Where the import looks for Thunderbird profiles.
    void setThunderbirdFolder(const QString& folder) { m_thunderbirdFolder = folder; }

    // Every control := the fields of slot i (the current account's working
    // copy when i is current); nothing for i < 0.
    void LoadEmailData(int i);
    // The account the controls describe.
    EmailAccount controlsAccount() const;
    // Enabled with every field while an account is selected; emptied and
    // disabled without one.
    void UpdateEnableStatus();

    QLineEdit* edAccount = nullptr;
    QLineEdit* edSMTPServer = nullptr;
    QComboBox* cbSecurity = nullptr;
    QSpinBox* edPort = nullptr;
    QLabel* lbUnencrypted = nullptr;
    QLineEdit* edFromName = nullptr;
    QLineEdit* edFromEmail = nullptr;
    QLineEdit* cbFrom = nullptr; // hidden: the sender text, following name and address
    QCheckBox* ckAuthenticate = nullptr;
    QLabel* lbSMTPUser = nullptr;
    QLineEdit* edSMTPUser = nullptr;
    QLabel* lbSMTPPassword = nullptr;
    QLineEdit* edSMTPPassword = nullptr;
    QCheckBox* ckSavePassword = nullptr;
    QPlainTextEdit* mmSignature = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;

    static constexpr char UnencryptedText[] =
        "Without encryption your password and your messages travel over the network as plain "
        "text that anyone on the way can read.";
    static constexpr char NoKeyringText[] =
        "The desktop keyring cannot be reached, so the password cannot be saved. Pictavo keeps "
        "it until you quit and then forgets it.";

public Q_SLOTS:
    void bnOKClick();
    void reject() override;
    void btnImportClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void AuthenticateRule();
    void securityChanged();
    void showAccount(const QString& name, const EmailAccount& account);
    void setFieldsEnabled(bool enabled);

    AccountTable& m_table;
    Prompter& m_prompter;
    PasswordVault* m_vault = nullptr;
    QString m_thunderbirdFolder;
    QString m_shownName;
    EmailAccount m_shown;
    SmtpSecurity m_security = SmtpSecurity::StartTls;
    bool m_portTyped = false;
    bool m_toldNoKeyring = false;
};
