/*
 * Applies the same contact rules as OwnAddressBook, with names unique ignoring case and addresses
 * free, over a TPVDM store that answers every lookup by name or address itself. Each write's
 * result goes through check, which keeps the error text.
 */
#include "addressbook/PVAddressBook.h"

#include "addressbook/SystemAddressBook.h"

PVAddressBook::PVAddressBook(TPVDM& store, const SystemAddressBook& system)
    : m_store(store)
    , m_system(system) {}

PVAddressBook::Outcome PVAddressBook::add(const QString& name, const QString& address) {
    // Only the name is checked; the address may repeat.
    if (m_store.contactByName(name))
        return Outcome::NameTaken;
    return check(m_store.addContact(name, address)) ? Outcome::Done : Outcome::Failed;
}

PVAddressBook::Outcome PVAddressBook::change(const Contact& stored, const QString& name,
                                             const QString& address) {
    // A change in case alone keeps the contact's own name without a lookup; a match with another
    // ID means the name is taken.
    if (name.compare(stored.Name, Qt::CaseInsensitive) != 0) {
        const auto other = m_store.contactByName(name);
        if (other && other->ID != stored.ID)
            return Outcome::NameTaken;
    }
    Contact changed = stored;
    changed.Name = name;
    changed.Address = address;
    return check(m_store.updateContact(changed)) ? Outcome::Done : Outcome::Failed;
}

bool PVAddressBook::remove(qint64 id) {
    return check(m_store.deleteContact(id));
}

void PVAddressBook::clearSelected() {
    check(m_store.ClearSelected());
}

QString PVAddressBook::existsText(const QString& name) {
    return QStringLiteral("Contact \"") + name + QStringLiteral("\" already exists!");
}

bool PVAddressBook::selectOwnByAddress(const QString& address) {
    const auto contact = m_store.contactByAddress(address);
    if (!contact)
        return false;
    // True once found, even if setSelected fails; the failure goes only to lastError.
    check(m_store.setSelected(contact->ID, true));
    return true;
}

bool PVAddressBook::ownNameExists(const QString& name) {
    return m_store.contactByName(name).has_value();
}

void PVAddressBook::addOwn(const QString& name, const QString& address) {
    check(m_store.addContact(name, address, true));
}

std::optional<QString> PVAddressBook::systemNameOf(const QString& address) {
    const auto contact = m_system.findByAddress(address);
    if (!contact)
        return std::nullopt;
    return contact->name;
}

// A success leaves the previous error text in place.
bool PVAddressBook::check(const StoreResult& result) {
    if (!result)
        m_lastError = result.error;
    return result.ok;
}
