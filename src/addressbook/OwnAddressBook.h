#pragma once

#include "addressbook/ContactStore.h"
#include "mail/RecipientResolution.h"
#include "store/MessageStore.h"

class SystemAddressBook;

// The program's own address book (the contacts in the message store's file) with the
// rules the picker and the resolution keep: names unique ignoring case,
// addresses free.  It answers the resolution's lookups in both books.
class OwnAddressBook : public RecipientBooks {
public:
    OwnAddressBook(MessageStore& store, const SystemAddressBook& system);

    enum class Outcome { Done, NameTaken, Failed };

    // Appends a contact unless one of that name (ignoring case) exists.
    Outcome add(const QString& name, const QString& address);
    // Stores a new name and address; a name that differs from the stored
    // one only in case is the contact's own.
    Outcome change(const Contact& stored, const QString& name, const QString& address);
    bool remove(qint64 id);
    // "New": no contact is selected any more.
    void clearSelected();

    // The error for a name that is taken: Contact "Ann" already exists!
    static QString existsText(const QString& name);
    // The store's last failure, for the user.
    QString lastError() const { return m_lastError; }

    MessageStore& store() { return m_store; }
    ContactStore& contacts() { return m_contacts; }
    const SystemAddressBook& system() const { return m_system; }

    bool selectOwnByAddress(const QString& address) override;
    bool ownNameExists(const QString& name) override;
    void addOwn(const QString& name, const QString& address) override;
    std::optional<QString> systemNameOf(const QString& address) override;

    // The ID of the first contact whose address (or name) equals the text
    // ignoring case, in table order.
    std::optional<qint64> idByAddress(const QString& address);
    std::optional<qint64> idByName(const QString& name);

private:
    bool check(const StoreResult& result);
    std::optional<qint64> indexedLookup(const char* sql, const QString& key);

    MessageStore& m_store;
    ContactStore m_contacts;
    const SystemAddressBook& m_system;
    QString m_lastError;
};
