#pragma once

#include "store/StoreResult.h"

#include <QList>
#include <QString>

#include <optional>

class SqliteDb;

// A contact of the own address book.
struct Contact {
    qint64 ID = 0;
    QString Name;
    QString Address;
    bool Selected = false;
};

// The own address book's rows (the Recipient table), kept in the message
// store's database over the store's connection.  The connection may close
// and open again on another data folder; every call asks it anew, and a
// closed one finds nothing and writes nothing.
//
// Statements are made per call, never kept: a kept one would hold the
// connection open past its close.  Names and addresses compare in the
// store's case-insensitive collation.
class ContactStore {
public:
    explicit ContactStore(SqliteDb& db)
        : m_db(db) {}

    // Contacts in table order (ascending ID).
    QList<Contact> contacts();
    // The first contact whose address (or name) equals the text ignoring
    // case, in table order.
    std::optional<Contact> contactByAddress(const QString& address);
    std::optional<Contact> contactByName(const QString& name);
    StoreResult addContact(const QString& name, const QString& address, bool selected = false);
    StoreResult updateContact(const Contact& contact);
    StoreResult deleteContact(qint64 id);
    StoreResult setSelected(qint64 id, bool selected);
    // Selected := false for every contact.
    StoreResult clearSelected();

private:
    StoreResult notOpen() const;
    StoreResult failure(const QString& what) const;
    std::optional<Contact> firstWhere(const char* condition, const QString& key);

    SqliteDb& m_db;
};
