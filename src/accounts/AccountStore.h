#pragma once

class AccountTable;
class PasswordVault;
class QSettings;

// The sender accounts in the settings store, and their saved passwords in
// the keyring.  Values per account n (decimal, from 0), written in this
// order: EmailAccount_n, SMTPServer_n, SMTPUser_n, FromName_n, FromEmail_n,
// SMTPSavePassword_n, SMTPAuthenticate_n, SMTPPassword_n, Signature_n,
// SMTPPort_n, SMTPSecurity_n, SMTPClearPasswordHost_n; before them
// AccountCount and AccountSelected.
// SMTPPassword_n is always written empty: a saved password goes to the
// keyring.  A scrambled password an older version left there is read, moved
// into the keyring and blanked in the file as soon as the keyring has it.
class AccountStore {
public:
    AccountStore(QSettings& settings, PasswordVault& vault);

    // Fills the (empty) table and selects the stored account.  Missing or
    // unreadable values leave fields empty and flags false.
    void load(AccountTable& table);
    // Writes every account; values of indexes at or above the count stay
    // as they are.  False when the store reports a write error.
    bool save(const AccountTable& table);

private:
    QSettings& m_settings;
    PasswordVault& m_vault;
};
