#pragma once

#include "accounts/EmailAccount.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// An account the import dialog offers: the five fields it shows, and the
// port and security of the server.
struct ImportedAccount {
    QString accountName;
    QString fromName;
    QString fromEmail;
    QString server;
    QString user;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::None;

    bool operator==(const ImportedAccount&) const = default;
};

// The sending accounts of the user's Thunderbird profiles: one entry per
// identity with an address (its account's name, full name, address and
// its SMTP server), then one per SMTP server no identity uses.
namespace ThunderbirdAccounts {

// The user_pref lines of a prefs.js; malformed lines are skipped.
QMap<QString, QVariant> parsePrefs(const QString& text);

struct Profile {
    QList<ImportedAccount> accounts;
    int defaultIndex = -1; // the profile's default identity, -1 for none
};
Profile accountsOf(const QMap<QString, QVariant>& prefs);

// Every profile folder of `thunderbirdFolder` (normally ~/.thunderbird)
// that has a prefs.js, in name order; `defaultIndex` is the default
// identity of the first profile that names one.
Profile readProfiles(const QString& thunderbirdFolder);

} // namespace ThunderbirdAccounts
