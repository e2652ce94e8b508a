#include "accounts/PasswordVault.h"

bool PasswordVault::reachable() {
    // The first call reads a probe key; NotFound still means the keyring answered. The result,
    // true or false, is kept for the vault's lifetime.
    if (!m_reachable)
        m_reachable =
            read(QStringLiteral("pictavo-reachability-probe")).status != Status::Unavailable;
    return *m_reachable;
}

QString PasswordVault::keyFor(const QString& server, int port, const QString& user) {
    return QStringLiteral("smtp:") + user + QLatin1Char('@') + server.trimmed().toLower() +
           QLatin1Char(':') + QString::number(port);
}

PasswordVault::Entry MemoryVault::read(const QString& key) {
    if (!m_available)
        return {Status::Unavailable, {}};
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? Entry{Status::NotFound, {}} : Entry{Status::Ok, it->second};
}

PasswordVault::Status MemoryVault::write(const QString& key, const QString& password) {
    if (!m_available)
        return Status::Unavailable;
    m_entries[key] = password;
    return Status::Ok;
}

PasswordVault::Status MemoryVault::remove(const QString& key) {
    if (!m_available)
        return Status::Unavailable;
    // erase returns the number of entries removed, so 0 means NotFound.
    return m_entries.erase(key) ? Status::Ok : Status::NotFound;
}
