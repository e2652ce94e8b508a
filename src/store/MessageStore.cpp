/*
 * Keeps the Outbox and Sent mailboxes and their attachments in one SQLite file. open checks the
 * file, opens a connection, registers the PVNOCASE collation and prepares every statement once.
 * Each public method then takes m_lock, gives a failure or an empty answer while the store is
 * closed, and runs its prepared statements through StatementUse. Changes that touch several rows
 * run in one SqliteTransaction that commits at the end. Dates are stored as local wall-clock text
 * and read back by a hand-written parser, which looks up the UTC offset once per hour.
 */
#include "store/MessageStore.h"

#include "store/AttachmentFiles.h"
#include "store/DatabaseCheck.h"
#include "store/MessageStoreStatements.h"
#include "store/PrivateModes.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

namespace {

using MessageStoreDetail::index;

// The stored date text is 23 characters long; readDate depends on this exact length and these
// field positions.
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QString dateText(const QDateTime& date) {
    // Stored in local time, so the text carries no offset; reading attaches the local offset
    // again.
    return date.toLocalTime().toString(DateFormat);
}

// The local time's offset from UTC by the hour, so that a long list asks
// the C library once per distinct hour: each local-time conversion there
// stats /etc/localtime, which made a 10,000-row list several times slower.
class LocalOffsets {
public:
    QDateTime at(const QDate& date, const QTime& time) {
        // A count of hours: Julian day 2,400,000 at 14:30 gives 2,400,000 × 24 + 14 = 57,600,014,
        // a key shared by every time in that hour.
        const qint64 hour = date.toJulianDay() * 24 + time.hour();
        auto it = m_offsets.constFind(hour);
        if (it == m_offsets.constEnd())
            it = m_offsets.insert(hour, QDateTime(date, QTime(time.hour(), 0)).offsetFromUtc());
        // The result carries a fixed offset instead of the local zone.
        return QDateTime(date, time, Qt::OffsetFromUTC, *it);
    }

private:
    QHash<qint64, int> m_offsets;
};

// Reads "yyyy-MM-dd HH:mm:ss.zzz" by hand, from UTF-16 or from SQLite's
// UTF-8: QDateTime::fromString with a format costs tens of microseconds a
// call, which made a 10,000-row mailbox list take half a second.
template <class Char> bool readDate(const Char* text, qsizetype size, QDate* day, QTime* time) {
    // Reads a fixed-width run of ASCII digits. Each byte of a multi-byte UTF-8 character lies
    // above '9', so the same test works for both kinds of text.
    const auto number = [text](qsizetype from, qsizetype digits, int* out) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            const auto c = char16_t(text[i]);
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + int(c - u'0');
        }
        *out = value;
        return true;
    };
    int y, mo, d, h, mi, sec, ms;
    // Exactly 23 units, with the digits read at offsets 0, 5, 8, 11, 14, 17 and 20.
    if (size != 23 || !number(0, 4, &y) || !number(5, 2, &mo) || !number(8, 2, &d) ||
        !number(11, 2, &h) || !number(14, 2, &mi) || !number(17, 2, &sec) || !number(20, 3, &ms))
        return false;
    *day = QDate(y, mo, d);
    *time = QTime(h, mi, sec, ms);
    // Digits that form no real date or time, such as month 13 or minute 61, fail here and send the
    // text to the slow path.
    return day->isValid() && time->isValid();
}

// Anything else (a row written by hand or by another tool) the slow way.
QDateTime readDateSlowly(const QString& text) {
    QDateTime date = QDateTime::fromString(text, DateFormat);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    return date;
}

QDateTime dateOf(const QString& text, LocalOffsets& offsets) {
    QDate day;
    QTime time;
    // QString stores UTF-16, so its units are read in place without a conversion.
    if (readDate(reinterpret_cast<const char16_t*>(text.constData()), text.size(), &day, &time))
        return offsets.at(day, time);
    return readDateSlowly(text);
}

// The list's date: the stored wall-clock time as it stands.
qint64 listDateOf(QByteArrayView text) {
    QDate day;
    QTime time;
    // SQLite's UTF-8 bytes are read in place; only a text the fast parser rejects is converted to
    // a QString.
    if (!readDate(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &day, &time)) {
        const QDateTime date = readDateSlowly(QString::fromUtf8(text));
        // An unreadable date becomes NoDate rather than failing the whole list.
        if (!date.isValid())
            return MessageListEntry::NoDate;
        day = date.date();
        time = date.time();
    }
    // Only the wall-clock fields are passed on, with no time-zone conversion.
    return MessageListEntry::localMsecs(day, time);
}

// Expects the columns ID, From, To, CC, BCC, Subject, Body, Date and Size at positions 0 to 8.
MessageRow rowFrom(SqliteStatement& st, LocalOffsets& offsets) {
    MessageRow r;
    r.ID = st.int64(0);
    r.From = st.text(1);
    r.To = st.text(2);
    r.CC = st.text(3);
    r.BCC = st.text(4);
    r.Subject = st.text(5);
    r.Body = st.text(6);
    r.Date = dateOf(st.text(7), offsets);
    r.Size = st.int64(8);
    return r;
}

} // namespace

const char* mailboxTableName(Mailbox box) {
    return box == Mailbox::Outbox ? "Outbox" : "Sent";
}

// Whole kilobytes, rounded down, from 1024 bytes on: 1023 gives "1023", 1024 gives "1KB", and 2047
// still gives "1KB".
QString sizeInKB(qint64 size) {
    if (size > 1023)
        return QString::number(size / 1024) + QStringLiteral("KB");
    return QString::number(size);
}

QString MessageRow::sizeInKB() const {
    return ::sizeInKB(Size);
}

MessageStore::MessageStore(const QString& tempFolder)
    : m_tempFolder(tempFolder) {}

MessageStore::~MessageStore() {
    close();
}

QString MessageStore::databasePath(const QString& folder) {
    // An empty folder names a file in the working folder.
    return QDir(folder).filePath(QString::fromLatin1(DatabaseFileName));
}

bool MessageStore::isComplete(const QString& folder) {
    // Only a database holding all four tables counts; an empty folder or a missing file answers
    // false at once.
    if (folder.isEmpty() || !QFileInfo(databasePath(folder)).isFile())
        return false;
    SqliteDb db;
    sqlite3* h = nullptr;
    // Read-only, so checking never creates a file or takes a write lock.
    if (sqlite3_open_v2(QFile::encodeName(databasePath(folder)).constData(), &h,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so that handle is closed here
        // too; closing a null handle does nothing.
        sqlite3_close(h);
        return false;
    }
    SqliteStatement st(h, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                          "('Recipient', 'Sent', 'Outbox', 'Attachment')");
    const bool complete = st.step() == SQLITE_ROW && st.int64(0) == 4;
    // sqlite3_close fails while a statement of the handle is still prepared, so the statement is
    // dropped first.
    st = SqliteStatement();
    sqlite3_close(h);
    return complete;
}

void MessageStore::narrowModes(const QString& folder) {
    // An older run, a copy or a restore may have left them readable by
    // every local user.
    for (const QString& file : PrivateModes::narrowDatabase(databasePath(folder)))
        qInfo("pictavo: %s was readable by others; it is now private (0600)",
              qPrintable(QDir::toNativeSeparators(file)));
}

bool MessageStore::createEmpty(const QString& folder, QString* error) {
    if (!PrivateModes::makeFolder(folder)) {
        if (error)
            *error = QStringLiteral("%1: the folder cannot be created").arg(folder);
        return false;
    }
    SqliteDb db;
    PrivateModes::precreatePrivateFile(databasePath(folder));
    if (!db.open(databasePath(folder), true, error))
        return false;
    // WAL is set before Schema::upgrade writes any table.
    return db.exec("PRAGMA journal_mode = WAL", error) && Schema::upgrade(db, error);
}

bool MessageStore::open(const QString& folder, QString* error) {
    const std::lock_guard lock(m_lock);
    close();
    // The folder is recorded even when the open fails, so folder() still names it for later
    // checks, such as the cause the maintenance functions report.
    m_folder = folder;
    if (!folder.isEmpty())
        narrowModes(folder);
    QString why;
    // A missing file is reported and never created: open only uses a database that already exists.
    if (folder.isEmpty() || !QFileInfo(databasePath(folder)).isFile()) {
        why = QStringLiteral("%1: no database").arg(databasePath(folder));
    } else if (const DatabaseCheck check = DatabaseCheck::of(folder); check.refusesMaintenance()) {
        // Before the connection sets its journal mode: that alone would
        // write to a newer program's file.
        why = check.text();
    } else if (m_db.open(databasePath(folder), false, &why)) {
        // synchronous FULL: a message reported stored survives a power cut,
        // because the caller deletes its package files right after.
        if (!m_db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                       "PRAGMA foreign_keys = ON",
                       &why) ||
            !Schema::hasAllTables(m_db))
            why =
                why.isEmpty()
                    ? QStringLiteral("%1: one or more tables are missing").arg(databasePath(folder))
                    : why;
        else if (Schema::upgrade(m_db, &why) && prepare())
            return true;
        else if (why.isEmpty())
            why = m_db.lastError();
    }
    // Every failed branch ends here, so no half-opened connection or statements stay behind.
    close();
    if (error)
        *error = why;
    return false;
}

// Names and addresses match ignoring case in every script, not only in
// ASCII as SQLite's own NOCASE does: "JÜRGEN" is "Jürgen".
static int compareIgnoringCase(void*, int lengthA, const void* a, int lengthB, const void* b) {
    // SQLite passes lengths without a terminator, so each side is decoded from exactly its length.
    const QString left = QString::fromUtf8(static_cast<const char*>(a), lengthA);
    const QString right = QString::fromUtf8(static_cast<const char*>(b), lengthB);
    return QString::compare(left, right, Qt::CaseInsensitive);
}

bool MessageStore::prepare() {
    // The collation is registered on each new connection, before the statements are prepared.
    sqlite3_create_collation_v2(m_db.handle(), "PVNOCASE", SQLITE_UTF8, nullptr,
                                compareIgnoringCase, nullptr);
    m_st = std::make_unique<Statements>(m_db.handle());
    // A statement that fails to prepare makes the whole open fail.
    return m_st->allValid();
}

void MessageStore::close() {
    const std::lock_guard lock(m_lock);
    // The statements go before the connection they were prepared on.
    m_st.reset();
    m_db.close();
}

StoreResult MessageStore::failure(const QString& what) {
    return StoreResult::failure(what + QStringLiteral(": ") + m_db.lastError());
}

StoreResult MessageStore::storeMessage(Mailbox box, const MailMessage& message) {
    const std::lock_guard lock(m_lock);
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    const QString body = message.bodyText();
    // Size counts the body's UTF-16 units plus the bytes of each attachment file present: a
    // 300-character body and a 2048-byte file give 2348.
    qint64 size = body.size();
    for (const MailAttachment& a : message.attachments) {
        const QFileInfo info(a.storedPath);
        if (info.isFile())
            size += info.size();
    }
    // ID, message row and attachment rows commit together; any early return leaves the transaction
    // uncommitted.
    SqliteTransaction tx(m_db);
    if (!tx.started())
        return failure(QStringLiteral("Unable to store the message"));
    qint64 id = 0;
    {
        // The ID is taken from the nextId statement inside the same transaction as the insert.
        StatementUse next(m_st->nextId);
        if (next->step() != SQLITE_ROW)
            return failure(QStringLiteral("Unable to store the message"));
        id = next->int64(0);
    }
    {
        StatementUse ins(m_st->insert[index(box)]);
        ins->bind(1, id);
        ins->bind(2, addressText(message.From));
        ins->bind(3, addressListText(message.Recipients));
        ins->bind(4, addressListText(message.CCList));
        ins->bind(5, addressListText(message.BccList));
        ins->bind(6, message.Subject);
        ins->bind(7, body);
        // The stored date is the moment of storing, not message.Date.
        ins->bind(8, dateText(QDateTime::currentDateTime()));
        ins->bind(9, size);
        if (!ins->run())
            return failure(QStringLiteral("Unable to store the message"));
    }
    if (StoreResult r = storeAttachments(id, message); !r)
        return r;
    QString why;
    if (!tx.commit(&why))
        return StoreResult::failure(QStringLiteral("Unable to store the message: ") + why);
    return StoreResult::success(id);
}

// Runs inside the caller's transaction, so one failing attachment abandons the whole message. A
// stored file gets a ':'-prefixed name and a zero blob of its exact size, which fileToBlob then
// fills through the new row's ID. A user's file keeps its name and gets NULL data.
StoreResult MessageStore::storeAttachments(qint64 emailId, const MailMessage& message) {
    for (const MailAttachment& a : message.attachments) {
        const bool stored = a.isTemp();
        qint64 bytes = 0;
        if (stored) {
            const QFileInfo info(a.storedPath);
            if (!info.isFile())
                return StoreResult::failure(
                    QStringLiteral("Unable to store the attachment %1: the file does not exist")
                        .arg(a.storedPath));
            bytes = info.size();
        }
        StatementUse ins(m_st->insertAttachment);
        ins->bind(1, emailId);
        // The leading ':' marks a stored attachment, and only the file's own name is kept, without
        // its folder.
        ins->bind(2, stored ? QLatin1Char(':') + QFileInfo(a.fileName).fileName() : a.fileName);
        if (stored)
            ins->bindZeroBlob(3, bytes);
        else
            ins->bindNull(3);
        if (!ins->run())
            return failure(QStringLiteral("Unable to store the attachment %1").arg(a.fileName));
        QString why;
        // sqlite3_last_insert_rowid names the row just inserted, whose zero blob receives the
        // file's bytes.
        if (stored &&
            !AttachmentFiles::fileToBlob(m_db.handle(), sqlite3_last_insert_rowid(m_db.handle()),
                                         a.storedPath, bytes, &why))
            return StoreResult::failure(
                QStringLiteral("Unable to store the attachment %1: %2").arg(a.fileName, why));
    }
    return StoreResult::success();
}

StoreResult MessageStore::loadMessage(Mailbox box, qint64 id, MailMessage& message,
                                      StoredAttachments as) {
    const std::lock_guard lock(m_lock);
    // The row is looked up only while the store is open; a missing row gives the not-found
    // failure.
    const std::optional<MessageRow> row = isOpen() ? this->message(box, id) : std::nullopt;
    if (!row)
        return StoreResult::failure(
            QStringLiteral("Message %1 not found in %2").arg(id).arg(mailboxTableName(box)));
    message.From = parseAddress(row->From);
    message.Recipients = parseAddressList(row->To);
    message.CCList = parseAddressList(row->CC);
    message.BccList = parseAddressList(row->BCC);
    message.Subject = row->Subject;
    message.Body = MailMessage::bodyLines(row->Body);
    message.Date = row->Date;
    message.attachments.clear();

    QString folder;
    for (const AttachmentRow& a : messageAttachments(id)) {
        // A user's file is only a reference and is added by name.
        if (!a.isStored()) {
            message.attachments << MailAttachment::user(a.AttachmentFileName);
            continue;
        }
        QString why;
        if (as == StoredAttachments::InMemory) {
            QByteArray bytes;
            // A read failure clears the attachments already gathered, so the message never comes
            // back half complete.
            if (!AttachmentFiles::blobToBytes(m_db.handle(), a.ID, &bytes, &why)) {
                message.attachments.clear();
                return StoreResult::failure(QStringLiteral("Unable to read the attachment %1: %2")
                                                .arg(a.AttachmentFileName.mid(1), why));
            }
            message.attachments << MailAttachment::inMemory(
                AttachmentFiles::safeName(a.AttachmentFileName), bytes);
            continue;
        }
        // One load folder serves each call and is made for the first attachment written to disk.
        // When it cannot be made, fd stays -1 and that attachment fails with why.
        if (folder.isEmpty())
            folder = AttachmentFiles::makeLoadFolder(m_tempFolder, &why);
        QString path;
        const int fd =
            folder.isEmpty()
                ? -1
                : AttachmentFiles::createNew(
                      folder, AttachmentFiles::safeName(a.AttachmentFileName), &path, &why);
        bool written = false;
        if (fd >= 0) {
            written = AttachmentFiles::blobToFile(m_db.handle(), a.ID, fd, &why);
            // A failed close counts as a failed write.
            written = (::close(fd) == 0) && written;
        }
        // The path is added even when writing failed, so clearAttachments below also takes away
        // the partly written file.
        if (!path.isEmpty())
            message.attachments << MailAttachment::temp(path);
        if (!written) {
            // Half a message is no message: what this load wrote goes again.
            message.clearAttachments();
            return StoreResult::failure(QStringLiteral("Unable to write the attachment %1: %2")
                                            .arg(a.AttachmentFileName.mid(1), why));
        }
    }
    return StoreResult::success(id);
}

StoreResult MessageStore::moveMessage(Mailbox source, Mailbox target, qint64 id,
                                      std::optional<QDateTime> date) {
    const std::lock_guard lock(m_lock);
    // Moving a message into its own mailbox is refused.
    if (!isOpen() || source == target)
        return StoreResult::failure(QStringLiteral("The message cannot be moved."));
    const QString what = QStringLiteral("Unable to move the message to %1")
                             .arg(target == Mailbox::Sent ? QStringLiteral("\"Sent Items\"")
                                                          : QStringLiteral("the Outbox"));
    // The copy, the optional date change and the delete run in one transaction; a failure at any
    // step returns before the commit.
    SqliteTransaction tx(m_db);
    if (!tx.started())
        return failure(what);
    {
        StatementUse copy(m_st->copyFrom[index(target)]);
        copy->bind(1, id);
        if (!copy->run())
            return failure(what);
        // One copied row proves the ID was in the source; zero rows means it is not there.
        if (sqlite3_changes(m_db.handle()) != 1)
            return StoreResult::failure(what + QStringLiteral(": the message is gone"));
    }
    if (date) {
        StatementUse set(m_st->setDate[index(target)]);
        set->bind(1, id);
        set->bind(2, dateText(*date));
        if (!set->run())
            return failure(what);
    }
    {
        // The attachment rows stay: they belong to the ID, which moves along.
        StatementUse del(m_st->remove[index(source)]);
        del->bind(1, id);
        if (!del->run())
            return failure(what);
    }
    QString why;
    if (!tx.commit(&why))
        return StoreResult::failure(what + QStringLiteral(": ") + why);
    return StoreResult::success(id);
}

// Takes no lock and checks nothing; its only caller, deleteMessage, holds the lock with the store
// open and a transaction started.
StoreResult MessageStore::deleteAttachmentsOf(qint64 id) {
    StatementUse del(m_st->deleteAttachments);
    del->bind(1, id);
    return del->run() ? StoreResult::success(id)
                      : failure(QStringLiteral("Unable to delete the attachments"));
}

StoreResult MessageStore::deleteMessage(Mailbox box, qint64 id) {
    const std::lock_guard lock(m_lock);
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    SqliteTransaction tx(m_db);
    if (!tx.started())
        return failure(QStringLiteral("Unable to delete the message"));
    // The attachments go first, inside the same transaction as the message row.
    if (StoreResult r = deleteAttachmentsOf(id); !r)
        return r;
    {
        StatementUse del(m_st->remove[index(box)]);
        del->bind(1, id);
        if (!del->run())
            return failure(QStringLiteral("Unable to delete the message"));
    }
    QString why;
    if (!tx.commit(&why))
        return StoreResult::failure(QStringLiteral("Unable to delete the message: ") + why);
    return StoreResult::success(id);
}

StoreResult MessageStore::updateMessage(Mailbox box, qint64 id, const QString& subject,
                                        const QString& body) {
    const std::lock_guard lock(m_lock);
    if (!isOpen())
        return StoreResult::failure(QStringLiteral("The message store is not open."));
    // Only the subject and body change; the addresses, date and size stay as stored.
    StatementUse st(m_st->edit[index(box)]);
    st->bind(1, id);
    st->bind(2, subject);
    st->bind(3, body);
    return st->run() ? StoreResult::success(id)
                     : failure(QStringLiteral("Unable to save the message"));
}

QList<MessageRow> MessageStore::messages(Mailbox box, Order order) {
    const std::lock_guard lock(m_lock);
    QList<MessageRow> rows;
    if (!isOpen())
        return rows;
    StatementUse st(order == Order::Table ? m_st->list[index(box)] : m_st->listByDate[index(box)]);
    // One offset cache serves the whole list, so each distinct hour among the mailbox's dates
    // costs one time-zone lookup.
    LocalOffsets offsets;
    // Reserving by count spares the list from growing row by row.
    rows.reserve(messageCount(box));
    while (st->step() == SQLITE_ROW)
        rows << rowFrom(*st, offsets);
    return rows;
}

bool MessageStore::listMessages(Mailbox box,
                                const std::function<void(const MessageListEntry&)>& row) {
    const std::lock_guard lock(m_lock);
    if (!isOpen())
        return false;
    StatementUse st(m_st->listShown[index(box)]);
    // One entry is reused and overwritten for each row, so the callback must copy whatever it
    // keeps.
    MessageListEntry entry;
    while (st->step() == SQLITE_ROW) {
        entry.ID = st->int64(0);
        entry.From = st->utf8(1);
        entry.To = st->utf8(2);
        entry.Subject = st->utf8(3);
        entry.Date = listDateOf(st->utf8(4));
        entry.Size = st->int64(5);
        row(entry);
    }
    // False only while closed; an empty mailbox returns true without calling row.
    return true;
}

std::optional<MessageRow> MessageStore::message(Mailbox box, qint64 id) {
    const std::lock_guard lock(m_lock);
    if (!isOpen())
        return std::nullopt;
    StatementUse st(m_st->select[index(box)]);
    st->bind(1, id);
    if (st->step() != SQLITE_ROW)
        return std::nullopt;
    LocalOffsets offsets;
    return rowFrom(*st, offsets);
}

qint64 MessageStore::messageCount(Mailbox box) {
    const std::lock_guard lock(m_lock);
    if (!isOpen())
        return 0;
    StatementUse st(m_st->count[index(box)]);
    // Also zero when the count cannot be read.
    return st->step() == SQLITE_ROW ? st->int64(0) : 0;
}

QList<AttachmentRow> MessageStore::messageAttachments(qint64 id) {
    const std::lock_guard lock(m_lock);
    QList<AttachmentRow> rows;
    if (!isOpen())
        return rows;
    StatementUse st(m_st->attachmentsOf);
    st->bind(1, id);
    while (st->step() == SQLITE_ROW)
        rows << AttachmentRow{st->int64(0), st->int64(1), st->text(2), st->int64(3)};
    return rows;
}
