#include "outbox/MailboxModel.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

const char* const Headers[] = {"From", "To", "Subject", "Date", "Size", "ID", "DateTimeStamp"};

} // namespace

void MailboxModel::fill(QList<MessageRow> rows) {
    beginResetModel();
    const qint64 current = currentId();
    m_table = std::move(rows);
    m_order.resize(m_table.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    m_current = m_table.isEmpty() ? -1 : 0;
    endResetModel();
    if (current)
        setCurrentId(current);
}

int MailboxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : qMax<int>(1, int(m_table.size()));
}

int MailboxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString MailboxModel::cell(const MessageRow& row, int column) const {
    switch (column) {
    case From:
        return displayName(row.From);
    case To:
        return displayName(row.Too);
    case Subject:
        return row.Subject;
    case Date:
        return dateText(row.Date);
    case Size:
        return sizeText(row.Size);
    case ID:
        return QString::number(row.ID);
    case DateTimeStamp:
        return dateStamp(row.Date);
    }
    return {};
}

QVariant MailboxModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || index.row() >= m_order.size())
        return {};
    return cell(m_table[m_order[index.row()]], index.column());
}

QVariant MailboxModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < ColumnCount)
        return QString::fromLatin1(Headers[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void MailboxModel::sortByColumn(int c) {
    const bool descending = m_sortState == c + 1;
    m_sortState = descending ? -(c + 1) : c + 1;
    // The keys are made once: a collation key per cell, the size as the
    // number its text says (so 1023KB sorts below 1MB, and 1500 bytes
    // ties with 1KB as the list shows them).
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    struct Key {
        int index;
        QCollatorSortKey text;
        QDateTime date;
    };
    std::vector<Key> keys;
    keys.reserve(m_table.size());
    for (int i = 0; i < m_table.size(); ++i) {
        const MessageRow& row = m_table[i];
        const QString text =
            c == Size ? sizeKey(sizeText(row.Size)) : (c == Date ? QString() : cell(row, c));
        // Folded here too: not every collation backend honours the setting.
        keys.push_back({i, collator.sortKey(text.toCaseFolded()), row.Date});
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (c == Date)
            return descending ? a.date > b.date : a.date < b.date;
        const int order = a.text.compare(b.text);
        if (order != 0)
            return descending ? order > 0 : order < 0;
        return a.date > b.date; // equal cells: the newest first
    });
    beginResetModel();
    for (int i = 0; i < int(keys.size()); ++i)
        m_order[i] = keys[i].index;
    endResetModel();
}

void MailboxModel::applySortState(int state) {
    if (state == 0 || qAbs(state) > ColumnCount)
        return;
    m_sortState = -state;
    sortByColumn(qAbs(state) - 1);
}

const MessageRow* MailboxModel::currentMessage() const {
    return m_current >= 0 ? &m_table[m_current] : nullptr;
}

bool MailboxModel::setCurrentId(qint64 id) {
    for (int i = 0; i < m_table.size(); ++i) {
        if (m_table[i].ID == id) {
            m_current = i;
            return true;
        }
    }
    return false;
}

void MailboxModel::move(Move to) {
    if (m_table.isEmpty())
        return;
    const int last = int(m_table.size()) - 1;
    switch (to) {
    case Move::First:
        m_current = 0;
        break;
    case Move::Prior:
        m_current = qMax(0, m_current - 1);
        break;
    case Move::Next:
        m_current = qMin(last, m_current + 1);
        break;
    case Move::Last:
        m_current = last;
        break;
    }
}

qint64 MailboxModel::idAt(int row) const {
    return row >= 0 && row < m_order.size() ? m_table[m_order[row]].ID : 0;
}

int MailboxModel::rowOf(qint64 id) const {
    for (int row = 0; row < m_order.size(); ++row) {
        if (m_table[m_order[row]].ID == id)
            return row;
    }
    return -1;
}

QString MailboxModel::displayName(const QString& address) {
    // From the second character on: a name cannot start with "<".
    const qsizetype at = address.indexOf(QLatin1Char('<'), 1);
    return at < 0 ? address : address.left(at);
}

QString MailboxModel::sizeText(qint64 n) {
    if (n >= 1048576)
        return QString::number(n / 1048576) + QStringLiteral("MB");
    if (n < 1024)
        return QString::number(n);
    return QString::number(n / 1024) + QStringLiteral("KB");
}

QString MailboxModel::sizeKey(const QString& text) {
    qint64 n = 0;
    if (text.size() > 2 && text.endsWith(QLatin1String("MB")))
        n = text.chopped(2).toLongLong() * 1048576;
    else if (text.size() < 3)
        n = text.toLongLong();
    else if (text.endsWith(QLatin1String("KB")))
        n = text.chopped(2).toLongLong() * 1024;
    else
        n = text.toLongLong();
    return QString::number(n).rightJustified(10, QLatin1Char('0'));
}

QString MailboxModel::dateText(const QDateTime& date) {
    if (!date.isValid())
        return {};
    const QLocale locale = QLocale::system();
    QString text = locale.toString(date.date(), QLocale::ShortFormat);
    if (date.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(date.time(), QLocale::LongFormat);
    return text;
}

QString MailboxModel::dateStamp(const QDateTime& date) {
    if (!date.isValid())
        return {};
    // Days since 30 December 1899 and the fraction of the day.
    const double days = double(QDate(1899, 12, 30).daysTo(date.date())) +
                        double(date.time().msecsSinceStartOfDay()) / 86400000.0;
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(days, 'f', 13);
}
