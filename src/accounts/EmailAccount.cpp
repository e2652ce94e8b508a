/*
 * Converts an SMTP security setting to and from its stored text and to its usual port. It also
 * derives an account's From address, the check on that address, its signature lines and the
 * keyring message from the account's fields.
 */
#include "accounts/EmailAccount.h"

#include "mail/RecipientFields.h"

QString securityText(SmtpSecurity security) {
    switch (security) {
    case SmtpSecurity::None:
        return QStringLiteral("None");
    case SmtpSecurity::StartTls:
        return QStringLiteral("STARTTLS");
    case SmtpSecurity::SslTls:
        return QStringLiteral("SSL/TLS");
    }
    // Reached only for a value outside the three enumerators; the empty text it gives matches none
    // of them in securityFromText.
    return QString();
}

std::optional<SmtpSecurity> securityFromText(const QString& text) {
    for (SmtpSecurity s : {SmtpSecurity::None, SmtpSecurity::StartTls, SmtpSecurity::SslTls}) {
        // Trimmed and compared ignoring case, so " starttls " gives StartTls.
        if (text.trimmed().compare(securityText(s), Qt::CaseInsensitive) == 0)
            return s;
    }
    return std::nullopt;
}

int defaultPort(SmtpSecurity security) {
    switch (security) {
    case SmtpSecurity::None:
        return 25;
    case SmtpSecurity::StartTls:
        return 587;
    case SmtpSecurity::SslTls:
        return 465;
    }
    // A value outside the enum gets 587, the same port a new account starts with.
    return 587;
}

MailAddress EmailAccount::sender() const {
    return {FromName, FromEmail};
}

QString EmailAccount::senderText() const {
    return addressText(sender());
}

QString EmailAccount::senderFault() const {
    // An empty fault text from addressFault means the address can be used.
    if (RecipientFields::addressFault(FromEmail).isEmpty())
        return {};
    return RecipientFields::refusedAddressText(QStringLiteral("sender"), FromEmail);
}

QStringList EmailAccount::signatureLines() const {
    QString text = Signature;
    // Normalising CR LF first means splitting on LF leaves no stray CR; for example
    // "Regards\r\nPat" gives "Regards" and "Pat". An empty signature gives no lines rather than
    // one empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

QString EmailAccount::keyringFaultText() const {
    // All three must hold: the keyring failed, the account logs in, and the password is still
    // empty. A password typed in afterwards silences the message.
    if (!passwordNotRead || !SMTPAuthenticate || !SMTPPassword.isEmpty())
        return {};
    return QStringLiteral("The password for %1 on %2 could not be read from the desktop keyring: "
                          "it is locked or does not answer, so the server would refuse the "
                          "login.\rUnlock the keyring and start Pictavo again, or type the "
                          "password in the account's settings.")
        .arg(SMTPUser, SMTPServer.trimmed());
}
