/*
 * Reads and writes the Recipient table through SqliteStatement objects that live for one call on
 * the store's connection. Every method checks the connection first: reads then return an empty
 * list or nothing, and writes return the "not open" failure. All reads share one column list and
 * one row-to-Contact conversion, so Columns and contactFrom must change together. A failed write
 * joins a fixed message to the connection's last error.
 */
#include "addressbook/ContactStore.h"

#include "store/Sqlite.h"

namespace {

// The trailing space is needed because select appends the WHERE or ORDER clause directly after it.
constexpr char Columns[] = "SELECT ID, Name, Address, Selected FROM Recipient ";

Contact contactFrom(SqliteStatement& st) {
    // The indexes follow Columns: 0 ID, 1 Name, 2 Address, 3 Selected. Any nonzero Selected reads
    // as true.
    return {st.int64(0), st.text(1), st.text(2), st.int64(3) != 0};
}

QByteArray select(const char* rest) {
    return QByteArray(Columns) + rest;
}

} // namespace

StoreResult ContactStore::notOpen() const {
    return StoreResult::failure(QStringLiteral("The message store is not open."));
}

StoreResult ContactStore::failure(const QString& what) const {
    // For example: "Unable to add the contact: " followed by the database's own message.
    return StoreResult::failure(what + QStringLiteral(": ") + m_db.lastError());
}

QList<Contact> ContactStore::contacts() {
    QList<Contact> list;
    if (!m_db.isOpen())
        return list;
    SqliteStatement st(m_db.handle(), select("ORDER BY ID").constData());
    // A step error ends the loop just as the last row does, so a failed read returns the rows read
    // so far.
    while (st.step() == SQLITE_ROW)
        list << contactFrom(st);
    return list;
}

std::optional<Contact> ContactStore::firstWhere(const char* condition, const QString& key) {
    if (!m_db.isOpen())
        return std::nullopt;
    SqliteStatement st(m_db.handle(), select(condition).constData());
    // The condition must use ?1 for the key. Only the first row is read, and both callers'
    // conditions add ORDER BY ID LIMIT 1 so that the lowest ID wins.
    st.bind(1, key);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return contactFrom(st);
}

std::optional<Contact> ContactStore::contactByAddress(const QString& address) {
    return firstWhere("WHERE Address = ?1 COLLATE PVNOCASE ORDER BY ID LIMIT 1", address);
}

std::optional<Contact> ContactStore::contactByName(const QString& name) {
    return firstWhere("WHERE Name = ?1 COLLATE PVNOCASE ORDER BY ID LIMIT 1", name);
}

StoreResult ContactStore::addContact(const QString& name, const QString& address, bool selected) {
    if (!m_db.isOpen())
        return notOpen();
    SqliteStatement st(m_db.handle(),
                       "INSERT INTO Recipient (Name, Address, Selected) VALUES (?1, ?2, ?3)");
    st.bind(1, name);
    st.bind(2, address);
    st.bind(3, qint64(selected));
    if (!st.run())
        return failure(QStringLiteral("Unable to add the contact"));
    // The result carries the new row's ID, taken from the connection right after the insert.
    return StoreResult::success(sqlite3_last_insert_rowid(m_db.handle()));
}

StoreResult ContactStore::updateContact(const Contact& contact) {
    if (!m_db.isOpen())
        return notOpen();
    SqliteStatement st(m_db.handle(), "UPDATE Recipient SET Name = ?2, Address = ?3, "
                                      "Selected = ?4 WHERE ID = ?1");
    st.bind(1, contact.ID);
    st.bind(2, contact.Name);
    st.bind(3, contact.Address);
    st.bind(4, qint64(contact.Selected));
    return st.run() ? StoreResult::success(contact.ID)
                    : failure(QStringLiteral("Unable to save the contact"));
}

StoreResult ContactStore::deleteContact(qint64 id) {
    if (!m_db.isOpen())
        return notOpen();
    SqliteStatement st(m_db.handle(), "DELETE FROM Recipient WHERE ID = ?1");
    st.bind(1, id);
    return st.run() ? StoreResult::success(id)
                    : failure(QStringLiteral("Unable to delete the contact"));
}

StoreResult ContactStore::setSelected(qint64 id, bool selected) {
    if (!m_db.isOpen())
        return notOpen();
    SqliteStatement st(m_db.handle(), "UPDATE Recipient SET Selected = ?2 WHERE ID = ?1");
    st.bind(1, id);
    st.bind(2, qint64(selected));
    return st.run() ? StoreResult::success(id)
                    : failure(QStringLiteral("Unable to save the contact"));
}

StoreResult ContactStore::clearSelected() {
    if (!m_db.isOpen())
        return notOpen();
    SqliteStatement st(m_db.handle(), "UPDATE Recipient SET Selected = 0");
    // Succeeds with no ID, unlike the writes that touch a single row.
    return st.run() ? StoreResult::success()
                    : failure(QStringLiteral("Unable to clear the selection"));
}
