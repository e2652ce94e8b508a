#pragma once

#include "mail/MailAddress.h"

#include <QString>
#include <QStringList>

#include <optional>

// How the connection to the SMTP server is protected.
enum class SmtpSecurity { None, StartTls, SslTls };

// The stored and shown names: "None", "STARTTLS", "SSL/TLS".
QString securityText(SmtpSecurity security);
// Any case; std::nullopt for a text that names none of them.
std::optional<SmtpSecurity> securityFromText(const QString& text);
// The port a server usually listens on for that security: 25, 587, 465.
int defaultPort(SmtpSecurity security);

// One sender account.  The fields carry the names of their stored values;
// the account's name is kept beside it by the account table.
struct EmailAccount {
    QString SMTPServer;
    QString FromName;
    QString FromEmail;
    QString SMTPUser;
    QString SMTPPassword; // in clear, in memory only
    QString Signature;    // lines separated by CR LF
    bool SMTPAuthenticate = false;
    bool SMTPSavePassword = false;
    // A new account asks for encryption; older files without these values
    // are read as STARTTLS on port 25 by the store.
    int SMTPPort = 587;
    SmtpSecurity SMTPSecurity = SmtpSecurity::StartTls;
    // The server this account's password may go to unencrypted, as the
    // user allowed when it offered no encryption; empty when never allowed.
    // Bound to the server's name, so a changed server is asked again.
    QString SMTPClearPasswordHost;
    // Not stored: the saved password was asked of the desktop keyring and
    // it did not give it (locked, refused or not answering), so the empty
    // password field is a fault of the keyring, not of the user.
    bool passwordNotRead = false;

    // The From of messages, and its text: the name quoted, so that a name
    // such as `Pat <boss@corp.example>` never changes the address.
    MailAddress sender() const;
    QString senderText() const;
    // Why the sender address cannot be used (RecipientFields'
    // refusedAddressText); empty when it can.
    QString senderFault() const;
    QStringList signatureLines() const;
    // What to tell when this account has to log in without its password
    // because the keyring did not give it; empty otherwise.
    QString keyringFaultText() const;

    bool operator==(const EmailAccount&) const = default;
};
