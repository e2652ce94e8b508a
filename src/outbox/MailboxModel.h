#pragma once

#include "store/TPVDM.h"

#include <QAbstractTableModel>
#include <QList>

// The message list of a mailbox window over the rows of its table.  The
// list can be sorted by a column while the table keeps its order (ascending
// ID): the current message and the arrow buttons go by the table, the rows
// shown by the list.  An empty table shows one empty row.
class MailboxModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { From, To, Subject, Date, Size, ID, DateTimeStamp, ColumnCount };
    enum class Move { First, Prior, Next, Last };

    using QAbstractTableModel::QAbstractTableModel;

    // The rows anew, in table order; the sort state stays but is not applied.
    // The current message stays when it is still there, else the first.
    void fill(QList<MessageRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // 0 unsorted, c + 1 ascending by column c, -(c + 1) descending.
    int sortState() const { return m_sortState; }
    void setSortState(int state) { m_sortState = state; }
    // A click on header c: ascending, or descending when it already is.
    // Equal cells go newest first either way.
    void sortByColumn(int column);
    // The stored state again, in its stored direction.
    void applySortState(int state);

    // The table: how many messages, which is current (0 for none).
    int messageCount() const { return int(m_table.size()); }
    qint64 currentId() const { return m_current >= 0 ? m_table[m_current].ID : 0; }
    // The number of the current message in table order, from 1 (0 for none).
    int currentNumber() const { return m_current + 1; }
    const MessageRow* currentMessage() const;
    bool setCurrentId(qint64 id);
    void move(Move to);

    // The list: the ID a row carries (0 for none), the row of an ID (-1).
    qint64 idAt(int row) const;
    int rowOf(qint64 id) const;

    // The cell texts.
    static QString displayName(const QString& address);
    static QString sizeText(qint64 size);
    static QString sizeKey(const QString& sizeText);
    static QString dateText(const QDateTime& date);
    static QString dateStamp(const QDateTime& date);

private:
    QString cell(const MessageRow& row, int column) const;

    QList<MessageRow> m_table;
    QList<int> m_order; // list row -> table index
    int m_current = -1;
    int m_sortState = 0;
};
