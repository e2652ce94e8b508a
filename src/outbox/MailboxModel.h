#pragma once

#include "store/MessageStore.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QLocale>

#include <vector>

// The message list of a mailbox window over the rows of its table.  The
// list can be sorted by a column while the table keeps its order (ascending
// ID): the current message and the arrow buttons go by the table, the rows
// shown by the list.  An empty table shows one empty row.
//
// Only what the list shows is kept, compactly: the display names rather
// than the addresses, the texts as UTF-8 in one buffer, the date as its
// wall-clock milliseconds.  Cells become texts when a view asks for them,
// which is for the rows on screen.
class MailboxModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { From, To, Subject, Date, Size, ID, DateTimeStamp, ColumnCount };
    enum class Move { First, Prior, Next, Last };

    using QAbstractTableModel::QAbstractTableModel;

    // The rows anew, in table order; the sort state stays but is not applied.
    // The current message stays when it is still there, else the first.
    void fill(MessageStore& store, Mailbox box);
    void fill(const QList<MessageRow>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The locale whose order the texts sort in: the system's unless set.
    void setLocale(const QLocale& locale) { m_locale = locale; }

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
    qint64 currentId() const { return m_current >= 0 ? m_table[m_current].id : 0; }
    // The number of the current message in table order, from 1 (0 for none).
    int currentNumber() const { return m_current + 1; }
    bool setCurrentId(qint64 id);
    void move(Move to);

    // The list: the ID a row carries (0 for none), the row of an ID (-1).
    qint64 idAt(int row) const;
    int rowOf(qint64 id) const;

    // The cell texts.
    static QString displayName(const QString& address);
    static QString sizeText(qint64 size);
    static QString dateText(const QDateTime& date);
    static QString dateStamp(const QDateTime& date);

private:
    // One message: its texts are spans of m_text.
    struct Entry {
        qint64 id;
        qint64 size;
        qint64 date; // MessageListEntry::localMsecs, or NoDate
        quint32 from, to, subject, end;
    };
    void begin(qsizetype rows);
    void add(const MessageListEntry& row);
    void end(qint64 current);
    QByteArrayView text(const Entry& entry, int column) const;
    QString cell(const Entry& entry, int column) const;
    // For each message, its place among the column's texts in the locale's
    // order, ignoring case (equal texts share one).
    std::vector<int> textRanks(int column) const;

    std::vector<Entry> m_table;
    QByteArray m_text;
    std::vector<int> m_order; // list row -> table index
    int m_current = -1;
    int m_sortState = 0;
    QLocale m_locale = QLocale::system();
};
