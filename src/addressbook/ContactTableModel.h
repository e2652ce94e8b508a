#pragma once

#include "addressbook/ContactStore.h"
#include "store/MessageStore.h"
#include "store/Sqlite.h"

#include <QAbstractTableModel>
#include <QHash>

#include <optional>

// The picker's contact grid: the own address book in table order, read a
// page at a time so that a book of a hundred thousand contacts opens as
// fast as a small one.  Columns "Name" and "Address".
class ContactTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ContactTableModel(MessageStore& store, QObject* parent = nullptr);

    enum Column { NameColumn, AddressColumn };

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The contact of a row; nothing outside the table.
    std::optional<Contact> contact(int row) const;
    // The row of a contact, -1 when it is gone.
    int rowOf(qint64 id) const;
    // The first contact in table order whose name (or address) begins with
    // the text, ignoring case; -1 when none does.
    enum class SearchBy { Name, Address };
    int findPrefix(const QString& text, SearchBy by) const;

    // The table changed (add, edit, delete, a resolution): rows read anew.
    void reload();

private:
    static constexpr int PageSize = 256;
    // Statements are made per read, never kept: a kept one would hold the
    // store's connection open past its close.
    sqlite3* db() const;
    const QList<Contact>& page(int number) const;

    MessageStore& m_store;
    int m_count = 0;
    mutable QHash<int, QList<Contact>> m_pages;
};
