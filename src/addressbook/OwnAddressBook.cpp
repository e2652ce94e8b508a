/*
 * Keeps the program's own contacts, held in the message store's SQLite file through ContactStore,
 * with names unique ignoring case and addresses free to repeat. Lookups by name or address take
 * one of two paths: ASCII text goes to a SQL query comparing with SQLite's NOCASE, other text to
 * ContactStore's own lookup. Every write passes its result through check, which records the error
 * text for lastError. Desktop names come from the SystemAddressBook given at construction.
 */
#include "addressbook/OwnAddressBook.h"

#include "addressbook/SystemAddressBook.h"
#include "store/Sqlite.h"

namespace {

// Any code unit above 0x7F counts, so non-ASCII text takes the ContactStore path; empty text is
// ASCII.
bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// SQLite's own NOCASE folds ASCII only, which is all a valid address and
// most names hold; an index in it lets every connection read the file,
// where one in the store's wider collation would need that collation.

} // namespace

OwnAddressBook::OwnAddressBook(MessageStore& store, const SystemAddressBook& system)
    : m_store(store)
    , m_contacts(store.connection())
    , m_system(system) {}

// min(ID) always yields one row, NULL when nothing matches, so a NULL reads as no contact; with
// the store closed there is nothing to ask.
std::optional<qint64> OwnAddressBook::indexedLookup(const char* sql, const QString& key) {
    if (!m_store.isOpen())
        return std::nullopt;
    SqliteStatement st(m_store.connection().handle(), sql);
    st.bind(1, key);
    if (st.step() != SQLITE_ROW || st.isNull(0))
        return std::nullopt;
    return st.int64(0);
}

std::optional<qint64> OwnAddressBook::idByAddress(const QString& address) {
    if (isAscii(address))
        return indexedLookup("SELECT min(ID) FROM Recipient WHERE Address = ?1 COLLATE NOCASE",
                             address);
    if (const auto c = m_contacts.contactByAddress(address))
        return c->ID;
    return std::nullopt;
}

std::optional<qint64> OwnAddressBook::idByName(const QString& name) {
    if (isAscii(name))
        return indexedLookup("SELECT min(ID) FROM Recipient WHERE Name = ?1 COLLATE NOCASE", name);
    if (const auto c = m_contacts.contactByName(name))
        return c->ID;
    return std::nullopt;
}

// Only the name is checked; an address already stored may be stored again.
OwnAddressBook::Outcome OwnAddressBook::add(const QString& name, const QString& address) {
    if (idByName(name))
        return Outcome::NameTaken;
    return check(m_contacts.addContact(name, address)) ? Outcome::Done : Outcome::Failed;
}

OwnAddressBook::Outcome OwnAddressBook::change(const Contact& stored, const QString& name,
                                               const QString& address) {
    // Renaming Ann to ann skips the lookup; otherwise a match that is the contact itself is
    // allowed.
    if (name.compare(stored.Name, Qt::CaseInsensitive) != 0) {
        const auto other = idByName(name);
        if (other && *other != stored.ID)
            return Outcome::NameTaken;
    }
    // Copying keeps the stored contact's ID and its other fields.
    Contact changed = stored;
    changed.Name = name;
    changed.Address = address;
    return check(m_contacts.updateContact(changed)) ? Outcome::Done : Outcome::Failed;
}

bool OwnAddressBook::remove(qint64 id) {
    return check(m_contacts.deleteContact(id));
}

void OwnAddressBook::clearSelected() {
    check(m_contacts.clearSelected());
}

QString OwnAddressBook::existsText(const QString& name) {
    return QStringLiteral("Contact \"") + name + QStringLiteral("\" already exists!");
}

// True once the contact is found, even when marking it fails; that failure shows only in
// lastError.
bool OwnAddressBook::selectOwnByAddress(const QString& address) {
    const auto id = idByAddress(address);
    if (!id)
        return false;
    check(m_contacts.setSelected(*id, true));
    return true;
}

bool OwnAddressBook::ownNameExists(const QString& name) {
    return idByName(name).has_value();
}

void OwnAddressBook::addOwn(const QString& name, const QString& address) {
    check(m_contacts.addContact(name, address, true));
}

std::optional<QString> OwnAddressBook::systemNameOf(const QString& address) {
    const auto contact = m_system.findByAddress(address);
    if (!contact)
        return std::nullopt;
    return contact->name;
}

// A success leaves an earlier error text in place.
bool OwnAddressBook::check(const StoreResult& result) {
    if (!result)
        m_lastError = result.error;
    return result.ok;
}
