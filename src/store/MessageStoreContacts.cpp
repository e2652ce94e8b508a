/*
 * Reads and writes the own address book through the module's prepared contact statements, on the
 * same connection as the mailboxes. Every call first checks isOpen(), because the statements are
 * prepared only while the database is open. It then binds its parameters and steps or runs the
 * statement. The row or outcome comes back as a Contact, a list or a StoreResult.
 */
#include "store/MessageStore.h"

#include "store/MessageStoreStatements.h"

// The own address book.

namespace {

// Columns 0 to 3 fill the Contact's members in declaration order. The fourth column is an integer,
// so any nonzero value reads as selected.
Contact contactFrom(SqliteStatement& st) {
    return {st.int64(0), st.text(1), st.text(2), st.int64(3) != 0};
}

} // namespace

// A closed store and an empty address book both give an empty list.
QList<Contact> MessageStore::contacts() {
    QList<Contact> list;
    if (!isOpen())
        return list;
    StatementUse st(m_st->contacts);
    while (st->step() == SQLITE_ROW)
        list << contactFrom(*st);
    return list;
}

// Only the first matching row is read; no match or a closed store gives nullopt.
std::optional<Contact> MessageStore::contactByAddress(const QString& address) {
    if (!isOpen())
        return std::nullopt;
    StatementUse st(m_st->contactByAddress);
    st->bind(1, address);
    if (st->step() != SQLITE_ROW)
        return std::nullopt;
    return contactFrom(*st);
}

std::optional<Contact> MessageStore::contactByName(const QString& name) {
    if (!isOpen())
        return std::nullopt;
    StatementUse st(m_st->contactByName);
    st->bind(1, name);
    if (st->step() != SQLITE_ROW)
        return std::nullopt;
    return contactFrom(*st);
}

// A closed store gets a fixed message, while a failed run goes through the module's failure(). On
// success the result carries the new row's ID, read from the connection right after the insert.
// selected is stored as 0 or 1.
StoreResult MessageStore::addContact(const QString& name, const QString& address, bool selected) {
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    StatementUse st(m_st->addContact);
    st->bind(1, name);
    st->bind(2, address);
    st->bind(3, qint64(selected));
    if (!st->run())
        return failure(QStringLiteral("Unable to add the contact"));
    return StoreResult::success(sqlite3_last_insert_rowid(m_db.handle()));
}

// The parameters follow the statement's numbers: ?1 is the ID, then name, address and selection as
// 0 or 1.
StoreResult MessageStore::updateContact(const Contact& contact) {
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    StatementUse st(m_st->updateContact);
    st->bind(1, contact.ID);
    st->bind(2, contact.Name);
    st->bind(3, contact.Address);
    st->bind(4, qint64(contact.Selected));
    return st->run() ? StoreResult::success(contact.ID)
                     : failure(QStringLiteral("Unable to save the contact"));
}

StoreResult MessageStore::deleteContact(qint64 id) {
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    StatementUse st(m_st->deleteContact);
    st->bind(1, id);
    return st->run() ? StoreResult::success(id)
                     : failure(QStringLiteral("Unable to delete the contact"));
}

// ?1 is the contact's ID and ?2 the new selection as 0 or 1.
StoreResult MessageStore::setSelected(qint64 id, bool selected) {
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    StatementUse st(m_st->setSelected);
    st->bind(1, id);
    st->bind(2, qint64(selected));
    return st->run() ? StoreResult::success(id)
                     : failure(QStringLiteral("Unable to save the contact"));
}

// The selection is cleared by one statement with no parameters, so the success carries no ID.
StoreResult MessageStore::ClearSelected() {
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    StatementUse st(m_st->qrClearSelected);
    return st->run() ? StoreResult::success()
                     : failure(QStringLiteral("Unable to clear the selection"));
}
