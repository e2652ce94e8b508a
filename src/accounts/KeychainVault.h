#pragma once

#include "accounts/PasswordVault.h"

// The desktop keyring (Secret Service) through QtKeychain.  Calls wait for
// the keyring's answer; a keyring that does not answer within a few
// seconds counts as unreachable.  Never falls back to a plain-text file.
class KeychainVault : public PasswordVault {
public:
    explicit KeychainVault(QString service = QStringLiteral("Pictavo"));

    Entry read(const QString& key) override;
    Status write(const QString& key, const QString& password) override;
    Status remove(const QString& key) override;

private:
    QString m_service;
};
