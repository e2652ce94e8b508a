/*
 * Presents the Recipient table as a two-column model without loading it whole. reload counts the
 * rows, and page reads PageSize rows at a time on demand, caching each page by its number until
 * the next reload. contact maps a row to its page and offset. rowOf and findPrefix turn a contact
 * ID or a typed prefix into a row by counting the IDs below it, which works because rows are in
 * ascending ID order. Every read asks db() for the handle, so a closed store gives zero rows and
 * -1 from every lookup.
 */
#include "addressbook/ContactTableModel.h"

ContactTableModel::ContactTableModel(MessageStore& store, QObject* parent)
    : QAbstractTableModel(parent)
    , m_store(store) {
    reload();
}

sqlite3* ContactTableModel::db() const {
    return m_store.isOpen() ? m_store.connection().handle() : nullptr;
}

void ContactTableModel::reload() {
    // The cache and count are cleared inside the reset, so views never see a count that disagrees
    // with the cached pages.
    beginResetModel();
    m_pages.clear();
    m_count = 0;
    if (sqlite3* handle = db()) {
        SqliteStatement st(handle, "SELECT COUNT(*) FROM Recipient");
        if (st.step() == SQLITE_ROW)
            m_count = int(st.int64(0));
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
    if (sqlite3* handle = db()) {
        SqliteStatement st(handle, "SELECT ID, Name, Address, Selected FROM Recipient "
                                   "ORDER BY ID LIMIT ?1 OFFSET ?2");
        st.bind(1, qint64(PageSize));
        // For example, page 2 reads rows 512 to 767; a short last page is cached as it is.
        st.bind(2, qint64(number) * PageSize);
        while (st.step() == SQLITE_ROW)
            rows << Contact{st.int64(0), st.text(1), st.text(2), st.int64(3) != 0};
    }
    // An empty page, such as one read while the store was closed, is cached too and stays empty
    // until reload.
    return *m_pages.insert(number, rows);
}

std::optional<Contact> ContactTableModel::contact(int row) const {
    if (row < 0 || row >= m_count)
        return std::nullopt;
    const QList<Contact>& rows = page(row / PageSize);
    const int i = row % PageSize;
    // If rows were deleted after the count was taken, the page is shorter than expected, and rows
    // past its end show as empty.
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
    sqlite3* handle = db();
    if (!handle)
        return -1;
    SqliteStatement st(handle, "SELECT COUNT(*) FROM Recipient WHERE ID < ?1");
    st.bind(1, id);
    if (st.step() != SQLITE_ROW)
        return -1;
    // In ID order, a row's index equals the number of IDs below it: with IDs 3, 7 and 9, ID 9 is
    // row 2.
    const int row = int(st.int64(0));
    const auto c = contact(row);
    // The contact is read back to confirm the ID. A deleted ID still yields a count, which points
    // at another contact or past the end, so the result is -1.
    return c && c->ID == id ? row : -1;
}

int ContactTableModel::findPrefix(const QString& text, SearchBy by) const {
    sqlite3* handle = db();
    if (text.isEmpty() || !handle)
        return -1;
    // Plain means no LIKE wildcards and only ASCII characters.
    bool plain = !text.contains(QLatin1Char('%')) && !text.contains(QLatin1Char('_'));
    for (const QChar c : text)
        plain = plain && c.unicode() <= 0x7F;
    if (plain) {
        // LIKE ignores case in ASCII and, without wildcards or an escape in
        // the text, runs over the NOCASE index.
        SqliteStatement st(handle, by == SearchBy::Name
                                       ? "SELECT min(ID) FROM Recipient WHERE Name LIKE ?1"
                                       : "SELECT min(ID) FROM Recipient WHERE Address LIKE ?1");
        // Appending % makes the pattern a prefix match. min(ID) yields NULL when nothing matches,
        // which is why the null check is needed.
        st.bind(1, text + QLatin1Char('%'));
        if (st.step() != SQLITE_ROW || st.isNull(0))
            return -1;
        return rowOf(st.int64(0));
    }
    // Other texts compare in the store's own collation, as its lookups do.
    SqliteStatement st(handle, by == SearchBy::Name
                                   ? "SELECT ID FROM Recipient WHERE substr(Name, 1, ?2) = ?1 "
                                     "COLLATE PVNOCASE ORDER BY ID LIMIT 1"
                                   : "SELECT ID FROM Recipient WHERE substr(Address, 1, ?2) = ?1 "
                                     "COLLATE PVNOCASE ORDER BY ID LIMIT 1");
    // ?2 is the text's length, so substr takes that many leading characters of each value to
    // compare with ?1.
    st.bind(1, text);
    st.bind(2, qint64(text.size()));
    if (st.step() != SQLITE_ROW)
        return -1;
    return rowOf(st.int64(0));
}
