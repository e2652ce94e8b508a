/*
 * Builds and serves the mailbox list model. begin, add for each row, and end rebuild a table of
 * compact entries whose From, To and Subject are consecutive spans of one UTF-8 buffer, then reset
 * the list order to table order. cell turns an entry and a column into text only when asked, data
 * maps a list row through m_order to its entry, and sortByColumn rebuilds m_order by date, rounded
 * size or collation rank. The current message is a table index, so sorting never moves it.
 */
#include "outbox/MailboxModel.h"

#include "outbox/CollationKeys.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {

const char* const Headers[] = {"From", "To", "Subject", "Date", "Size", "ID", "DateTimeStamp"};
constexpr qint64 MsecsPerDay = 86400000;
// QDate(1899, 12, 30).toJulianDay(): day 0 of the list's dates.
constexpr qint64 DayZero = 2415019;

qint64 daysOf(qint64 msecs) {
    // Floor division, so times before day zero land on the previous day. For example, -1 ms gives
    // day -1, and its time of day is 86399999 ms.
    return msecs >= 0 ? msecs / MsecsPerDay : -((-msecs + MsecsPerDay - 1) / MsecsPerDay);
}

QByteArrayView displayNameOf(QByteArrayView address) {
    // From the second character on: a name cannot start with "<".  No byte
    // after the first of a longer UTF-8 character is "<", so bytes will do.
    if (address.size() < 2)
        return address;
    const void* at = std::memchr(address.data() + 1, '<', size_t(address.size() - 1));
    if (!at)
        return address;
    const QByteArrayView name = address.first(static_cast<const char*>(at) - address.data());
    // A name is stored quoted: shown without its quotes.
    if (name.size() >= 3 && name.startsWith('"') && name.endsWith("\" "))
        return name.sliced(1, name.size() - 3);
    return name;
}

// The sender as the lists show it: the name and the address, because the
// address is what chooses the account a message goes out with.
void appendSender(QByteArray& text, QByteArrayView from) {
    const QByteArrayView name = displayNameOf(from);
    // displayNameOf returns the whole address when there is no "<", and then the address is shown
    // as it is. Otherwise "\"Ann B\" <a@b>" shows as "Ann B <a@b>".
    const qsizetype angle = name.size() < from.size() ? from.indexOf('<', 1) : -1;
    if (angle < 0) {
        text.append(from);
        return;
    }
    text.append(name.trimmed());
    text.append(' ');
    text.append(from.sliced(angle));
}

QString dateTextOf(const QDate& day, const QTime& time) {
    const QLocale locale = QLocale::system();
    QString text = locale.toString(day, QLocale::ShortFormat);
    // A time of exactly midnight shows as the date alone.
    if (time != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(time, QLocale::LongFormat);
    return text;
}

QString stampOf(qint64 days, qint64 msecsOfDay) {
    // Days since 30 December 1899 and the fraction of the day.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // No group separators and 13 decimals in the locale's decimal point, so noon on day 45000
    // gives 45000.5000000000000.
    return locale.toString(double(days) + double(msecsOfDay) / double(MsecsPerDay), 'f', 13);
}

// The number a size text says, which is what the size column sorts by:
// 1500 bytes show as 1KB and so sort with 1024.
qint64 shownSize(qint64 n) {
    if (n >= 1048576)
        return n / 1048576 * 1048576;
    return n < 1024 ? n : n / 1024 * 1024;
}

} // namespace

void MailboxModel::begin(qsizetype rows) {
    beginResetModel();
    m_table.clear();
    m_table.reserve(size_t(rows));
    m_text.truncate(0);
    // About 40 bytes of text per row, as a first guess to cut reallocations.
    m_text.reserve(rows * 40);
}

void MailboxModel::add(const MessageListEntry& row) {
    Entry entry{row.ID, row.Size, row.Date, 0, 0, 0, 0};
    // Offsets are taken before each append, so each field ends where the next begins, and end
    // closes the subject.
    entry.from = quint32(m_text.size());
    appendSender(m_text, row.From);
    entry.to = quint32(m_text.size());
    m_text.append(displayNameOf(row.To));
    entry.subject = quint32(m_text.size());
    m_text.append(row.Subject);
    entry.end = quint32(m_text.size());
    m_table.push_back(entry);
}

void MailboxModel::end(qint64 current) {
    m_order.resize(m_table.size());
    // Identity order: a fill shows table order even when a sort state is stored.
    std::iota(m_order.begin(), m_order.end(), 0);
    // Reset to the first message; setCurrentId overrides it when the old ID is still present, and
    // 0 skips the lookup.
    m_current = m_table.empty() ? -1 : 0;
    endResetModel();
    if (current)
        setCurrentId(current);
}

void MailboxModel::fill(MessageStore& store, Mailbox box) {
    // Read before begin() clears the table.
    const qint64 current = currentId();
    begin(qsizetype(m_table.size()));
    store.listMessages(box, [this](const MessageListEntry& row) { add(row); });
    end(current);
}

void MailboxModel::fill(const QList<MessageRow>& rows) {
    const qint64 current = currentId();
    begin(rows.size());
    for (const MessageRow& row : rows) {
        // The UTF-8 copies live through this iteration, across the add() that appends their bytes
        // to m_text.
        const QByteArray from = row.From.toUtf8(), too = row.To.toUtf8();
        const QByteArray subject = row.Subject.toUtf8();
        MessageListEntry entry;
        entry.ID = row.ID;
        entry.From = from;
        entry.To = too;
        entry.Subject = subject;
        if (row.Date.isValid())
            entry.Date = MessageListEntry::localMsecs(row.Date.date(), row.Date.time());
        entry.Size = row.Size;
        add(entry);
    }
    end(current);
}

int MailboxModel::rowCount(const QModelIndex& parent) const {
    // An empty table still reports one row; data() gives nothing for it because m_order is empty.
    return parent.isValid() ? 0 : qMax<int>(1, int(m_table.size()));
}

int MailboxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QByteArrayView MailboxModel::text(const Entry& entry, int column) const {
    const auto span = [this](quint32 from, quint32 to) {
        return QByteArrayView(m_text.constData() + from, to - from);
    };
    switch (column) {
    case From:
        return span(entry.from, entry.to);
    case To:
        return span(entry.to, entry.subject);
    case Subject:
        return span(entry.subject, entry.end);
    }
    return {};
}

QString MailboxModel::cell(const Entry& entry, int column) const {
    switch (column) {
    case From:
    case To:
    case Subject:
        return QString::fromUtf8(text(entry, column));
    case Date:
        if (entry.date == MessageListEntry::NoDate)
            return {};
        return dateTextOf(
            QDate::fromJulianDay(DayZero + daysOf(entry.date)),
            QTime::fromMSecsSinceStartOfDay(int(entry.date - daysOf(entry.date) * MsecsPerDay)));
    case Size:
        return sizeText(entry.size);
    case ID:
        return QString::number(entry.id);
    case DateTimeStamp:
        if (entry.date == MessageListEntry::NoDate)
            return {};
        return stampOf(daysOf(entry.date), entry.date - daysOf(entry.date) * MsecsPerDay);
    }
    return {};
}

QVariant MailboxModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || index.row() >= int(m_order.size()))
        return {};
    // The list row goes through m_order, so a sorted view reads the right entry.
    return cell(m_table[size_t(m_order[size_t(index.row())])], index.column());
}

QVariant MailboxModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < ColumnCount)
        return QString::fromLatin1(Headers[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

std::vector<int> MailboxModel::textRanks(int column) const {
    const size_t n = m_table.size();
    // The hidden columns have no stored text: theirs is made here.
    std::vector<QByteArray> made;
    // Only From, To and Subject are spans of m_text. Other columns are rendered and kept in made
    // for as long as the map's views point into them.
    if (column != From && column != To && column != Subject) {
        made.reserve(n);
        for (const Entry& entry : m_table)
            made.push_back(cell(entry, column).toUtf8());
    }
    // One collation key per distinct text: an address column repeats a few
    // names over thousands of rows.
    std::unordered_map<std::string_view, int> distinct;
    distinct.reserve(n);
    std::vector<int> distinctOf(n);
    std::vector<QByteArrayView> texts;
    for (size_t i = 0; i < n; ++i) {
        const QByteArrayView t = made.empty() ? text(m_table[i], column) : QByteArrayView(made[i]);
        // Keys are the bytes, so identical texts share one index and one collation key.
        const auto [at, added] =
            distinct.try_emplace(std::string_view(t.data(), size_t(t.size())), int(texts.size()));
        if (added)
            texts.push_back(t);
        distinctOf[i] = at->second;
    }
    CollationKeys keys(m_locale, qsizetype(texts.size()));
    for (const QByteArrayView t : texts)
        keys.add(t);
    const std::vector<int> rankOf = keys.ranks();
    std::vector<int> ranks(n);
    for (size_t i = 0; i < n; ++i)
        ranks[i] = rankOf[size_t(distinctOf[i])];
    return ranks;
}

void MailboxModel::sortByColumn(int c) {
    // A second click on the ascending column turns it descending; any other click sorts ascending.
    const bool descending = m_sortState == c + 1;
    m_sortState = descending ? -(c + 1) : c + 1;
    std::vector<int> order(m_table.size());
    std::iota(order.begin(), order.end(), 0);
    const auto date = [this](int i) { return m_table[size_t(i)].date; };
    if (c == Date) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Equal dates keep table order through stable_sort.
            return descending ? date(a) > date(b) : date(a) < date(b);
        });
    } else {
        std::vector<qint64> keys(m_table.size());
        if (c == Size) {
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i] = shownSize(m_table[i].size);
        } else {
            const std::vector<int> ranks = textRanks(c);
            std::copy(ranks.begin(), ranks.end(), keys.begin());
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const qint64 ka = keys[size_t(a)], kb = keys[size_t(b)];
            if (ka != kb)
                return descending ? ka > kb : ka < kb;
            // Ties, such as 1500 and 1024 bytes that both show as 1KB, go newest first.
            return date(a) > date(b); // equal cells: the newest first
        });
    }
    beginResetModel();
    m_order = std::move(order);
    endResetModel();
}

void MailboxModel::applySortState(int state) {
    if (state == 0 || qAbs(state) > ColumnCount)
        return;
    // Pre-set to the opposite so sortByColumn's toggle lands on the state given. For 3,
    // m_sortState becomes -3, which is not 3, so column 2 sorts ascending and the state is 3
    // again. For -3 it becomes 3, and the sort is descending.
    m_sortState = -state;
    sortByColumn(qAbs(state) - 1);
}

bool MailboxModel::setCurrentId(qint64 id) {
    for (size_t i = 0; i < m_table.size(); ++i) {
        if (m_table[i].id == id) {
            m_current = int(i);
            return true;
        }
    }
    return false;
}

void MailboxModel::move(Move to) {
    // Nothing to move in an empty table, so m_current stays -1.
    if (m_table.empty())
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
    // 0 for any row outside the list, including the empty placeholder row.
    return row >= 0 && row < int(m_order.size()) ? m_table[size_t(m_order[size_t(row)])].id : 0;
}

int MailboxModel::rowOf(qint64 id) const {
    for (size_t row = 0; row < m_order.size(); ++row) {
        if (m_table[size_t(m_order[row])].id == id)
            return int(row);
    }
    return -1;
}

// The same rule as displayNameOf, applied to a QString.
QString MailboxModel::displayName(const QString& address) {
    // From the second character on: a name cannot start with "<".
    const qsizetype at = address.indexOf(QLatin1Char('<'), 1);
    if (at < 0)
        return address;
    const QString name = address.left(at);
    if (name.size() >= 3 && name.startsWith(QLatin1Char('"')) &&
        name.endsWith(QLatin1String("\" ")))
        return name.sliced(1, name.size() - 3);
    return name;
}

QString MailboxModel::sizeText(qint64 n) {
    if (n >= 1048576)
        return QString::number(n / 1048576) + QStringLiteral("MB");
    if (n < 1024)
        return QString::number(n);
    return QString::number(n / 1024) + QStringLiteral("KB");
}

QString MailboxModel::dateText(const QDateTime& date) {
    return date.isValid() ? dateTextOf(date.date(), date.time()) : QString();
}

QString MailboxModel::dateStamp(const QDateTime& date) {
    if (!date.isValid())
        return {};
    // The same text as the DateTimeStamp cell: days since 30 December 1899 plus the fraction of
    // the day.
    return stampOf(QDate(1899, 12, 30).daysTo(date.date()), date.time().msecsSinceStartOfDay());
}
