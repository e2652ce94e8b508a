/*
 * Moves the account table to and from QSettings, one key per field and index n, and keeps saved
 * passwords in the PasswordVault. load() reads each index up to the stored count, derives security
 * and port where values are missing, and takes a password either from a scrambled file value,
 * moved into the keyring, or from the keyring itself. save() writes every field with the password
 * blank, stores saved passwords in the keyring, then removes entries no account keeps.
 */
#include "accounts/AccountStore.h"

#include "accounts/AccountTable.h"
#include "accounts/PasswordScrambler.h"
#include "accounts/PasswordVault.h"

#include <QSettings>

#include <set>

namespace {

// nameOf("SMTPPort", 3) gives "SMTPPort_3".
QString nameOf(const char* value, int n) {
    return QLatin1String(value) + QLatin1Char('_') + QString::number(n);
}

// Parsed from text, so " 42 " reads as 42, while a missing key or "abc" gives nullopt.
std::optional<qint64> readInteger(const QSettings& s, const QString& name) {
    const QVariant value = s.value(name);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// Any nonzero number is true ("2" included); missing or unparseable values are false.
bool readFlag(const QSettings& s, const QString& name) {
    const auto value = readInteger(s, name);
    return value && *value != 0;
}

QString readText(const QSettings& s, const QString& name) {
    return s.value(name).toString();
}

// Accounts with the same server, port and user share one keyring entry.
QString keyOf(const EmailAccount& a) {
    return PasswordVault::keyFor(a.SMTPServer, a.SMTPPort, a.SMTPUser);
}

} // namespace

AccountStore::AccountStore(QSettings& settings, PasswordVault& vault)
    : m_settings(settings)
    , m_vault(vault) {}

void AccountStore::load(AccountTable& table) {
    QSettings& s = m_settings;
    // A negative count reads as 0 and one above Capacity as Capacity, e.g. 250 gives 100.
    const qint64 count = std::clamp<qint64>(
        readInteger(s, QStringLiteral("AccountCount")).value_or(0), 0, AccountTable::Capacity);
    bool blanked = false;
    for (int n = 0; n < count; ++n) {
        // Skipped indexes shift later accounts down: with a count of 3 and EmailAccount_1 missing,
        // stored accounts 0 and 2 become table accounts 0 and 1.
        if (!s.contains(nameOf("EmailAccount", n)))
            continue;
        EmailAccount a;
        a.SMTPServer = readText(s, nameOf("SMTPServer", n));
        a.SMTPUser = readText(s, nameOf("SMTPUser", n));
        a.FromName = readText(s, nameOf("FromName", n));
        a.FromEmail = readText(s, nameOf("FromEmail", n));
        a.SMTPSavePassword = readFlag(s, nameOf("SMTPSavePassword", n));
        a.SMTPAuthenticate = readFlag(s, nameOf("SMTPAuthenticate", n));
        a.Signature = readText(s, nameOf("Signature", n));
        a.SMTPClearPasswordHost = readText(s, nameOf("SMTPClearPasswordHost", n));
        // Files of older versions know only port 25; STARTTLS there is what
        // every server that offers it accepts.
        const auto security = securityFromText(readText(s, nameOf("SMTPSecurity", n)));
        // Only a missing key counts as older; an unknown security text falls back to STARTTLS but
        // keeps the newer port rule.
        const bool older = !s.contains(nameOf("SMTPSecurity", n));
        a.SMTPSecurity = security.value_or(SmtpSecurity::StartTls);
        const auto port = readInteger(s, nameOf("SMTPPort", n));
        // A stored port in 1..65535 wins; otherwise an older file gets 25 and a newer one its
        // security's default port, e.g. port 0 with SMTPSecurity present.
        a.SMTPPort = port && *port >= 1 && *port <= 65535 ? int(*port)
                     : older                              ? 25
                                                          : defaultPort(a.SMTPSecurity);

        const QString scrambled = readText(s, nameOf("SMTPPassword", n));
        if (!scrambled.isEmpty()) {
            a.SMTPPassword = PasswordScrambler::decode(scrambled);
            // keyOf() uses the port derived above, so that step must come first. When the write
            // fails the scrambled value stays in the file and is tried again on the next load.
            if (a.SMTPSavePassword && m_vault.reachable() &&
                m_vault.write(keyOf(a), a.SMTPPassword) == PasswordVault::Status::Ok) {
                s.setValue(nameOf("SMTPPassword", n), QString());
                blanked = true;
            }
        } else if (a.SMTPSavePassword) {
            const PasswordVault::Entry saved =
                m_vault.reachable() ? m_vault.read(keyOf(a))
                                    : PasswordVault::Entry{PasswordVault::Status::Unavailable, {}};
            if (saved.status == PasswordVault::Status::Ok)
                a.SMTPPassword = saved.password;
            // Not found is a password never saved; anything else the
            // keyring's fault, which the editor and a send then tell.
            a.passwordNotRead = saved.status == PasswordVault::Status::Unavailable;
        }
        table.append(readText(s, nameOf("EmailAccount", n)), a);
    }
    // Synced only when something was blanked, so the blanked values reach the file now.
    if (blanked)
        s.sync();
    if (count > 0) {
        const qint64 selected = readInteger(s, QStringLiteral("AccountSelected")).value_or(0);
        // Checked against the table, which can hold fewer accounts than the stored count; a stored
        // -1 or an index past the end selects nothing. With no stored accounts the selection is
        // left alone.
        table.select(selected >= 0 && selected < table.count() ? int(selected) : -1);
    }
}

bool AccountStore::save(const AccountTable& table) {
    QSettings& s = m_settings;
    const auto accounts = table.accounts();
    s.setValue(QStringLiteral("AccountCount"), int(accounts.size()));
    s.setValue(QStringLiteral("AccountSelected"), table.selected());
    // Keyring keys written successfully during this save.
    std::set<QString> kept;
    for (int n = 0; n < int(accounts.size()); ++n) {
        const auto& [name, a] = accounts[size_t(n)];
        s.setValue(nameOf("EmailAccount", n), name);
        s.setValue(nameOf("SMTPServer", n), a.SMTPServer);
        s.setValue(nameOf("SMTPUser", n), a.SMTPUser);
        s.setValue(nameOf("FromName", n), a.FromName);
        s.setValue(nameOf("FromEmail", n), a.FromEmail);
        s.setValue(nameOf("SMTPSavePassword", n), a.SMTPSavePassword ? 1 : 0);
        s.setValue(nameOf("SMTPAuthenticate", n), a.SMTPAuthenticate ? 1 : 0);
        s.setValue(nameOf("SMTPPassword", n), QString());
        s.setValue(nameOf("Signature", n), a.Signature);
        s.setValue(nameOf("SMTPPort", n), a.SMTPPort);
        s.setValue(nameOf("SMTPSecurity", n), securityText(a.SMTPSecurity));
        s.setValue(nameOf("SMTPClearPasswordHost", n), a.SMTPClearPasswordHost);
        // Without a keyring the password is lost at exit, as the editor said.
        if (a.SMTPSavePassword && !a.SMTPPassword.isEmpty() && m_vault.reachable() &&
            m_vault.write(keyOf(a), a.SMTPPassword) == PasswordVault::Status::Ok)
            kept.insert(keyOf(a));
    }
    // A password whose account no longer saves it leaves the keyring, unless
    // another account of the same server and user still keeps it there.
    for (const auto& [name, a] : accounts) {
        // Runs after all writes so kept is complete: if A and B share server, port and user and
        // only A saves its password, B leaves the entry A just wrote.
        if (!a.SMTPSavePassword && !kept.count(keyOf(a)) && m_vault.reachable())
            m_vault.remove(keyOf(a));
    }
    s.sync();
    // Keyring failures don't affect the result; only the settings store's status does.
    return s.status() == QSettings::NoError;
}
