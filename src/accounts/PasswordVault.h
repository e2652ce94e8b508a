#pragma once

#include <QString>

#include <map>
#include <optional>

// Where saved passwords live: the desktop keyring in the program, a map in
// tests.  Every call may fail because no keyring is reachable.
class PasswordVault {
public:
    enum class Status { Ok, NotFound, Unavailable };
    struct Entry {
        Status status;
        QString password;
    };

    virtual ~PasswordVault() = default;

    virtual Entry read(const QString& key) = 0;
    virtual Status write(const QString& key, const QString& password) = 0;
    virtual Status remove(const QString& key) = 0;

    // Whether a keyring answers at all; asks it once.
    bool reachable();

    // The key a password is kept under: the server, port and user, so that
    // two accounts of the same user on one server share it, and renaming
    // the account keeps it.
    static QString keyFor(const QString& server, int port, const QString& user);

private:
    std::optional<bool> m_reachable;
};

// Kept in memory, for tests and for a run without a keyring; "unavailable"
// imitates a desktop without one.
class MemoryVault : public PasswordVault {
public:
    explicit MemoryVault(bool available = true)
        : m_available(available) {}

    Entry read(const QString& key) override;
    Status write(const QString& key, const QString& password) override;
    Status remove(const QString& key) override;

    const std::map<QString, QString>& entries() const { return m_entries; }

private:
    bool m_available;
    std::map<QString, QString> m_entries;
};
