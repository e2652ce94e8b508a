/*
 * Parses the user_pref lines of Thunderbird's prefs.js into a map from name to string, integer or
 * boolean. From that map it builds importable accounts. Each identity with an address becomes one
 * account, sent through its own SMTP server or the default one and named after its account's
 * incoming server. SMTP servers that no identity uses follow. readProfiles joins the accounts of
 * all profile folders and carries over the first default it finds.
 */
#include "accounts/ThunderbirdAccounts.h"

#include "common/ByteOrderMark.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A JavaScript string literal's body with its escapes resolved.
QString unescape(QStringView body) {
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // A backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == body.size()) {
            out += c;
            continue;
        }
        const QChar next = body[++i];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('u') && i + 4 < body.size()) {
            bool ok = false;
            const uint code = body.mid(i + 1, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 4;
            }
        } else {
            out += next;
        }
    }
    return out;
}

QString text(const QMap<QString, QVariant>& prefs, const QString& name) {
    const QVariant value = prefs.value(name);
    // Only string values count; a number or boolean reads as empty.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

int number(const QMap<QString, QVariant>& prefs, const QString& name, int fallback) {
    const QVariant value = prefs.value(name);
    // Only integers count; a quoted "465" gives the fallback.
    return value.typeId() == QMetaType::Int ? value.toInt() : fallback;
}

QStringList listOf(const QString& commaSeparated) {
    QStringList items;
    // SkipEmptyParts drops the gap in ",,", but an item of spaces trims to empty and is kept.
    for (const QString& item : commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts))
        items << item.trimmed();
    return items;
}

// The middle part of every "<prefix>.<id>.<field>" name, in natural order
// (id2 before id10).
QStringList idsOf(const QMap<QString, QVariant>& prefs, const QString& prefix,
                  const QString& field) {
    QStringList ids;
    const QString start = prefix + QLatin1Char('.');
    const QString end = QLatin1Char('.') + field;
    for (auto it = prefs.constBegin(); it != prefs.constEnd(); ++it) {
        const QString& name = it.key();
        // The size check rejects an empty id, as in "mail.smtpserver..hostname", and stops start
        // and end from overlapping. An id containing dots is kept whole.
        if (name.startsWith(start) && name.endsWith(end) && name.size() > start.size() + end.size())
            ids << name.mid(start.size(), name.size() - start.size() - end.size());
    }
    QCollator natural;
    natural.setNumericMode(true);
    // Numeric mode puts "smtp2" before "smtp10".
    std::sort(ids.begin(), ids.end(),
              [&natural](const QString& a, const QString& b) { return natural.compare(a, b) < 0; });
    ids.removeDuplicates();
    return ids;
}

// Thunderbird's "try_ssl": 0 none, 1 and 2 STARTTLS, 3 SSL/TLS.
SmtpSecurity securityOf(int trySsl) {
    // 0, a missing value and any unknown value all give no security.
    if (trySsl == 3)
        return SmtpSecurity::SslTls;
    if (trySsl == 1 || trySsl == 2)
        return SmtpSecurity::StartTls;
    return SmtpSecurity::None;
}

void fillServer(ImportedAccount& account, const QMap<QString, QVariant>& prefs,
                const QString& smtp) {
    const QString base = QStringLiteral("mail.smtpserver.") + smtp + QLatin1Char('.');
    account.server = text(prefs, base + QStringLiteral("hostname"));
    account.user = text(prefs, base + QStringLiteral("username"));
    account.security = securityOf(number(prefs, base + QStringLiteral("try_ssl"), 0));
    const int port = number(prefs, base + QStringLiteral("port"), 0);
    // A port that is missing, not an integer or outside 1–65535 takes the security's usual port;
    // for example try_ssl 3 with no port gives 465.
    account.port = port >= 1 && port <= 65535 ? port : defaultPort(account.security);
}

} // namespace

namespace ThunderbirdAccounts {

QMap<QString, QVariant> parsePrefs(const QString& content) {
    // user_pref("name", value); with a string, a number or a truth value.
    static constexpr char pattern[] =
        R"re(^\s*user_pref\(\s*"((?:[^"\\]|\\.)*)"\s*,\s*("(?:[^"\\]|\\.)*"|-?\d+|true|false)\s*\)\s*;\s*$)re";
    // Compiled once. The whole line must match, so floats, other calls and trailing text are
    // skipped. A trailing CR still matches as whitespace.
    static const QRegularExpression line(QString::fromLatin1(pattern));
    QMap<QString, QVariant> prefs;
    for (const QString& row : content.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(row);
        if (!m.hasMatch())
            continue;
        const QString value = m.captured(2);
        QVariant parsed;
        if (value.startsWith(QLatin1Char('"')))
            parsed = unescape(QStringView(value).mid(1, value.size() - 2));
        else if (value == QLatin1String("true") || value == QLatin1String("false"))
            parsed = value == QLatin1String("true");
        else {
            bool ok = false;
            const int n = value.toInt(&ok);
            // An integer outside int's range fails toInt, and the line is skipped.
            if (!ok)
                continue;
            parsed = n;
        }
        // A later line with the same name replaces the earlier one.
        prefs.insert(unescape(m.captured(1)), parsed);
    }
    return prefs;
}

Profile accountsOf(const QMap<QString, QVariant>& prefs) {
    Profile profile;
    // Listed servers come first in their listed order, then servers with a hostname that are not
    // listed, in natural order.
    QStringList servers = listOf(text(prefs, QStringLiteral("mail.smtpservers")));
    for (const QString& id :
         idsOf(prefs, QStringLiteral("mail.smtpserver"), QStringLiteral("hostname"))) {
        if (!servers.contains(id))
            servers << id;
    }
    QString defaultServer = text(prefs, QStringLiteral("mail.smtp.defaultserver"));
    // With no default named, the first server serves as default.
    if (defaultServer.isEmpty() && !servers.isEmpty())
        defaultServer = servers.first();

    // Which account each identity belongs to, for the account's name.
    QMap<QString, QString> accountOfIdentity;
    for (const QString& account :
         idsOf(prefs, QStringLiteral("mail.account"), QStringLiteral("identities"))) {
        const QString identities =
            text(prefs, QStringLiteral("mail.account.") + account + QStringLiteral(".identities"));
        // An identity listed by two accounts keeps the last one in natural order, because insert
        // replaces.
        for (const QString& identity : listOf(identities))
            accountOfIdentity.insert(identity, account);
    }
    const QString defaultAccount =
        text(prefs, QStringLiteral("mail.accountmanager.defaultaccount"));

    QStringList usedServers;
    for (const QString& id :
         idsOf(prefs, QStringLiteral("mail.identity"), QStringLiteral("useremail"))) {
        const QString base = QStringLiteral("mail.identity.") + id + QLatin1Char('.');
        ImportedAccount a;
        a.fromEmail = text(prefs, base + QStringLiteral("useremail"));
        // An identity without an address is dropped; its server can still appear later as an
        // unused server.
        if (a.fromEmail.isEmpty())
            continue;
        a.fromName = text(prefs, base + QStringLiteral("fullName"));
        QString smtp = text(prefs, base + QStringLiteral("smtpServer"));
        if (smtp.isEmpty())
            smtp = defaultServer;
        // With no server at all, the account keeps an empty server and user, port 25 and no
        // security.
        if (!smtp.isEmpty()) {
            fillServer(a, prefs, smtp);
            usedServers << smtp;
        }
        const QString account = accountOfIdentity.value(id);
        if (!account.isEmpty()) {
            const QString server =
                text(prefs, QStringLiteral("mail.account.") + account + QStringLiteral(".server"));
            // The account's name is that of its incoming server; it falls back to the address
            // below.
            a.accountName =
                text(prefs, QStringLiteral("mail.server.") + server + QStringLiteral(".name"));
        }
        if (a.accountName.isEmpty())
            a.accountName = a.fromEmail;
        // Only the first identity of the default account becomes the default.
        if (profile.defaultIndex < 0 && !account.isEmpty() && account == defaultAccount)
            profile.defaultIndex = int(profile.accounts.size());
        profile.accounts << a;
    }
    for (const QString& smtp : std::as_const(servers)) {
        if (usedServers.contains(smtp))
            continue;
        ImportedAccount a;
        fillServer(a, prefs, smtp);
        // A listed server without a hostname pref is skipped.
        if (a.server.isEmpty())
            continue;
        a.accountName =
            text(prefs, QStringLiteral("mail.smtpserver.") + smtp + QStringLiteral(".description"));
        if (a.accountName.isEmpty())
            a.accountName = a.server;
        profile.accounts << a;
    }
    return profile;
}

Profile readProfiles(const QString& thunderbirdFolder) {
    Profile all;
    const QDir root(thunderbirdFolder);
    // Profile folders are taken in name order; folders without a readable prefs.js are skipped.
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(root.filePath(folder + QStringLiteral("/prefs.js")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const Profile profile = accountsOf(parsePrefs(ByteOrderMark::decode(file.readAll())));
        if (all.defaultIndex < 0 && profile.defaultIndex >= 0)
            all.defaultIndex = int(all.accounts.size()) + profile.defaultIndex;
        all.accounts += profile.accounts;
    }
    return all;
}

} // namespace ThunderbirdAccounts
