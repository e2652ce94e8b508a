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

    // The account name := the name of slot i, and every other control :=
    // the fields of slot i (the current account's working copy when i is
    // current); only the name (emptied) for i < 0.
    void loadAccount(int i);
    // The account the controls describe.
    EmailAccount controlsAccount() const;
    // The account name as typed.
    QString accountName() const;
    // Enabled with every field while an account is selected; emptied and
    // disabled without one.
    void updateEnabled();

    static constexpr char UnencryptedText[] =
        "Without encryption your password and your messages travel over the network as plain "
        "text that anyone on the way can read.";
    static constexpr char NoKeyringText[] =
        "The desktop keyring cannot be reached, so the password cannot be saved. Pictavo keeps "
        "it until you quit and then forgets it.";
    static constexpr char KeyringRefusedText[] =
        "The desktop keyring did not take the password: it is locked or refused it. Unlock the "
        "keyring and press OK again to save it; until then Pictavo keeps the password until you "
        "quit and then forgets it.";

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // OK: the controls go to the table, under the typed name.
    void confirmAccount();
    // Takes over an account chosen from the user's Thunderbird profiles.
    void importAccount();
    void loadSelectedAccount();
    void updateAuthenticationFields();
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
    QString m_clearPasswordHost;
    bool m_portTyped = false;
    bool m_toldNoKeyring = false;
    bool m_passwordNotRead = false; // of the account shown

    QLineEdit* m_accountEdit = nullptr;
    QLineEdit* m_serverEdit = nullptr;
    QComboBox* m_securityCombo = nullptr;
    QSpinBox* m_portSpin = nullptr;
    QLabel* m_unencryptedWarning = nullptr;
    QLabel* m_keyringWarning = nullptr; // the saved password could not be read
    QLineEdit* m_fromNameEdit = nullptr;
    QLineEdit* m_fromEmailEdit = nullptr;
    QLineEdit* m_senderEdit = nullptr; // hidden: the sender text, following name and address
    QCheckBox* m_authenticateCheck = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QCheckBox* m_savePasswordCheck = nullptr;
    QPlainTextEdit* m_signatureEdit = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
