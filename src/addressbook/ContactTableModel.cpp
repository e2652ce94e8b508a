#include "addressbook/ContactTableModel.h"

ContactTableModel::ContactTableModel(TPVDM& store, QObject* parent)
    : QAbstractTableModel(parent)
    , m_store(store) {
    reload();
}

bool ContactTableModel::prepare() const {
    if (!m_store.isOpen())
        return false;
    sqlite3* db = m_store.connection().handle();
    if (db == m_preparedFor)
        return true;
    // Only reads; every write goes through the data module.  The prefix
    // tests use the store's own collation, so they agree with its lookups.
    m_count_st = SqliteStatement(db, "SELECT COUNT(*) FROM Recipient");
    m_page = SqliteStatement(db, "SELECT ID, Name, Address, Selected FROM Recipient "
                                 "ORDER BY ID LIMIT ?1 OFFSET ?2");
    m_rowOf = SqliteStatement(db, "SELECT COUNT(*) FROM Recipient WHERE ID < ?1");
    m_byName = SqliteStatement(db, "SELECT ID FROM Recipient WHERE substr(Name, 1, ?2) = ?1 "
                                   "COLLATE PVNOCASE ORDER BY ID LIMIT 1");
    m_byAddress = SqliteStatement(db, "SELECT ID FROM Recipient WHERE substr(Address, 1, ?2) = ?1 "
                                      "COLLATE PVNOCASE ORDER BY ID LIMIT 1");
    m_preparedFor = db;
    return true;
}

void ContactTableModel::reload() {
    beginResetModel();
    m_pages.clear();
    m_count = 0;
    if (prepare()) {
        StatementUse st(m_count_st);
        if (st->step() == SQLITE_ROW)
            m_count = int(st->int64(0));
    }
    endResetModel();
}

int ContactTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int ContactTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

const QList<Contact>& ContactTableModel::page(int number) const {
    auto it = m_pages.find(number);
    if (it != m_pages.end())
        return *it;
    QList<Contact> rows;
    if (prepare()) {
        StatementUse st(m_page);
        st->bind(1, qint64(PageSize));
        st->bind(2, qint64(number) * PageSize);
        while (st->step() == SQLITE_ROW)
            rows << Contact{st->int64(0), st->text(1), st->text(2), st->int64(3) != 0};
    }
    return *m_pages.insert(number, rows);
}

std::optional<Contact> ContactTableModel::contact(int row) const {
    if (row < 0 || row >= m_count)
        return std::nullopt;
    const QList<Contact>& rows = page(row / PageSize);
    const int i = row % PageSize;
    if (i >= rows.size())
        return std::nullopt;
    return rows[i];
}

QVariant ContactTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const auto c = contact(index.row());
    if (!c)
        return {};
    return index.column() == NameColumn ? c->Name : c->Address;
}

QVariant ContactTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? QStringLiteral("Name") : QStringLiteral("Address");
}

int ContactTableModel::rowOf(qint64 id) const {
    if (!prepare())
        return -1;
    StatementUse st(m_rowOf);
    st->bind(1, id);
    if (st->step() != SQLITE_ROW)
        return -1;
    const int row = int(st->int64(0));
    const auto c = contact(row);
    return c && c->ID == id ? row : -1;
}

int ContactTableModel::findPrefix(const QString& text, SearchBy by) const {
    if (text.isEmpty() || !prepare())
        return -1;
    StatementUse st(by == SearchBy::Name ? m_byName : m_byAddress);
    st->bind(1, text);
    st->bind(2, qint64(text.size()));
    if (st->step() != SQLITE_ROW)
        return -1;
    return rowOf(st->int64(0));
}
