/*
 * Reads Thunderbird and Evolution address-book databases into VCard lists under limits of time,
 * card count, memory and cancellation. Each public reader opens the file with openReadOnly, which
 * also hooks a ReadGuard into SQLite's progress callback. Rows are then streamed through
 * forEachRow, and the guard is checked both inside SQLite and for every row parsed. The guard
 * remembers the first limit passed, and settle then empties the result and replaces any error text
 * with the reason. The guard is declared before the Db in each reader, so the database is closed
 * before the guard it calls back into is destroyed.
 */
#include "addressbook/SqliteBooks.h"

#include <QHash>
#include <QUrl>

#include <sqlite3.h>

#include <functional>
#include <memory>

QString overTimeText(const BookLimits& limits) {
    // limits.time is in milliseconds and is shown as seconds: the default 10000 gives "10".
    return QStringLiteral("skipped: it took longer than %1 seconds to read")
        .arg(double(limits.time.count()) / 1000.0);
}

QString overContactsText(const BookLimits& limits) {
    return QStringLiteral("skipped: it holds more than %1 contacts").arg(limits.contacts);
}

QString overMemoryText(const BookLimits& limits) {
    // Whole mebibytes, rounded down: 64 * 1024 * 1024 gives "64".
    return QStringLiteral("skipped: reading it needs more than %1 MB")
        .arg(limits.workingBytes / (1024 * 1024));
}

namespace {

// Keeps one book's read within its limits.  SQLite calls progress() every
// thousand steps of its engine, also inside a sort or a recursive query
// that never hands a row over; a non-zero answer interrupts the statement.
// The rows handed over are checked too, since parsing them takes time of
// its own.
class ReadGuard {
public:
    // The deadline and the memory baseline are taken here, so the time and memory limits count
    // from just before the database is opened. sqlite3_memory_used counts all of SQLite's memory
    // in the process, not only this connection's.
    explicit ReadGuard(const BookLimits& limits)
        : m_limits(limits)
        , m_deadline(std::chrono::steady_clock::now() + limits.time)
        , m_memoryAtStart(sqlite3_memory_used()) {}

    // Every 1000 virtual-machine instructions SQLite calls progress() with `this` as its argument.
    void watch(sqlite3* db) { sqlite3_progress_handler(db, 1000, &ReadGuard::progress, this); }

    // False once a limit is passed; `contacts`: how many the book gave so far.
    bool allows(qsizetype contacts) {
        // The checks run in this order, and the first one that fails is recorded. m_over is never
        // set back to None, so once any limit is passed, every later call answers false. A new
        // card is counted by passing the total it would reach: with the default 100000, the
        // 100001st card is refused.
        if (contacts > m_limits.contacts)
            m_over = Over::Contacts;
        else if (m_limits.cancel && m_limits.cancel->load(std::memory_order_relaxed))
            m_over = Over::Cancelled;
        else if (std::chrono::steady_clock::now() > m_deadline)
            m_over = Over::Time;
        else if (sqlite3_memory_used() - m_memoryAtStart > m_limits.workingBytes)
            m_over = Over::Memory;
        return m_over == Over::None;
    }

    // A book over a limit gives nothing, and says why.
    void settle(BookRead& read) const {
        if (m_over == Over::None)
            return;
        // Cards read before the limit are dropped as well, and any SQL error already in `error` is
        // overwritten by the reason.
        read.cards.clear();
        read.skipped = true;
        // The last branch can only be Cancelled.
        read.error = m_over == Over::Contacts ? overContactsText(m_limits)
                     : m_over == Over::Time   ? overTimeText(m_limits)
                     : m_over == Over::Memory ? overMemoryText(m_limits)
                                              : QStringLiteral("skipped: the program is ending");
    }

private:
    enum class Over { None, Contacts, Cancelled, Time, Memory };

    static int progress(void* self) {
        auto* guard = static_cast<ReadGuard*>(self);
        // Passes 0 contacts, so inside SQLite only cancellation, time and memory can stop a
        // statement. A non-zero answer makes sqlite3_step fail with SQLITE_INTERRUPT, which
        // forEachRow reports as an SQLite error until settle replaces it.
        return guard->allows(0) ? 0 : 1;
    }

    // Held by reference, so the BookLimits must outlive the guard.
    const BookLimits& m_limits;
    const std::chrono::steady_clock::time_point m_deadline;
    const sqlite3_int64 m_memoryAtStart;
    Over m_over = Over::None;
};

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// immutable=1: SQLite neither locks nor looks for a journal, so a book that
// its program holds open (or a read-only folder) reads all the same.
// Sorts and temporary tables stay in memory, where the guard measures
// them, instead of growing a temporary file.
Db openReadOnly(const QString& path, QString& error, ReadGuard& guard) {
    // fromLocalFile percent-encodes the path into a file: URI, which SQLITE_OPEN_URI needs in
    // order to parse the query parameters.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?mode=ro&immutable=1";
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Db db(raw);
    // sqlite3_open_v2 may hand back a handle even when it fails. Its message is read before
    // reset() closes the handle; without a handle, only the generic text for the result code is
    // available.
    if (rc != SQLITE_OK) {
        error = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        db.reset();
        return db;
    }
    sqlite3_exec(raw, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    // The guard is attached only once the handle is known to be good.
    guard.watch(raw);
    return db;
}

QString columnText(sqlite3_stmt* statement, int column) {
    // sqlite3_column_text comes before sqlite3_column_bytes, so the byte count is that of the
    // UTF-8 text. A NULL column gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Runs `sql` and hands each row to `row`.  False, with SQLite's message in
// `error`, when the statement cannot be prepared or a step fails; rows
// handed over before stay handed over.  False too when `row` answers false
// (a limit is passed: the guard tells why).
bool forEachRow(sqlite3* db, const QString& sql, QString& error,
                const std::function<bool(sqlite3_stmt*)>& row) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // The statement is finalized on every return below, including when `row` stops early.
    Statement statement(raw);
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        if (!row(raw))
            return false;
    }
}

bool tableExists(sqlite3* db, const QString& table) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                           &raw, nullptr) != SQLITE_OK)
        return false;
    Statement statement(raw);
    const QByteArray name = table.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the name.
    sqlite3_bind_text(raw, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // A failed prepare and a query with no row both read as absent.
    return sqlite3_step(raw) == SQLITE_ROW;
}

QString quoted(const QString& identifier) {
    QString text = identifier;
    // Doubles inner quotes, so my"t becomes "my""t". A table name taken from the file thus stays a
    // single identifier inside the SQL text.
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The first card of a stored vCard text, if it reads.
std::optional<VCard> storedCard(const QString& text) {
    // Empty text, or text holding no card, gives nothing; of several cards only the first is used.
    if (text.isEmpty())
        return std::nullopt;
    QList<VCard> cards = readVCards(text.toUtf8());
    if (cards.isEmpty())
        return std::nullopt;
    return std::move(cards.first());
}

struct ThunderbirdCard {
    QString uid, displayName, firstName, lastName, primary, second, vcard;
};

void readThunderbirdCards(sqlite3* db, ReadGuard& guard, BookRead& read) {
    // Cards in the order they were first written: stable across runs.
    QList<ThunderbirdCard> cards;
    // The properties table holds one row per card field. Rows are grouped by their card column in
    // the order each card first appears, and byUid maps a uid to its index in `cards`.
    QHash<QString, qsizetype> byUid;
    const bool ok = forEachRow(
        db, QStringLiteral("SELECT card, name, value FROM properties ORDER BY rowid"), read.error,
        [&](sqlite3_stmt* row) {
            const QString uid = columnText(row, 0);
            auto it = byUid.find(uid);
            if (it == byUid.end()) {
                // Checked before a new card is appended, using the count it would reach.
                if (!guard.allows(cards.size() + 1))
                    return false;
                it = byUid.insert(uid, cards.size());
                cards.append(ThunderbirdCard{uid, {}, {}, {}, {}, {}, {}});
            }
            ThunderbirdCard& card = cards[*it];
            // A NULL name gives an empty view that matches none of the names below. Fields not
            // listed are ignored, and a repeated field keeps its last value.
            const QByteArrayView name(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)),
                                      sqlite3_column_bytes(row, 1));
            QString* field = name == "DisplayName"    ? &card.displayName
                             : name == "FirstName"    ? &card.firstName
                             : name == "LastName"     ? &card.lastName
                             : name == "PrimaryEmail" ? &card.primary
                             : name == "SecondEmail"  ? &card.second
                             : name == "_vCard"       ? &card.vcard
                                                      : nullptr;
            if (field)
                *field = columnText(row, 2);
            return guard.allows(cards.size());
        });

    // Cards gathered so far are converted even when the row loop stopped on an SQL error, so a
    // partly read book keeps them; after a limit, settle clears them later.
    for (const ThunderbirdCard& tb : std::as_const(cards)) {
        if (!guard.allows(read.cards.size()))
            return;
        VCard card;
        card.uid = tb.uid;
        // addEmail drops blanks and case-insensitive duplicates, so the order (primary, second,
        // then the stored vCard's addresses) decides which spelling is kept.
        card.addEmail(tb.primary);
        card.addEmail(tb.second);
        // Newer books keep every field in the card's own vCard text.
        const std::optional<VCard> stored = storedCard(tb.vcard);
        if (stored) {
            for (const QString& email : stored->emails)
                card.addEmail(email);
        }
        // Name precedence is DisplayName, then the stored vCard's name, then "First Last".
        // Example: FirstName "Ann" with an empty LastName gives "Ann ", and the final trim leaves
        // "Ann".
        card.name = tb.displayName.trimmed();
        if (card.name.isEmpty() && stored)
            card.name = stored->name;
        if (card.name.isEmpty())
            card.name = QString(tb.firstName.trimmed() + QLatin1Char(' ') + tb.lastName.trimmed())
                            .trimmed();
        read.cards += card;
    }
    // Lists are read only when every property row was read.
    if (!ok)
        return;

    // Books without a lists table give cards only.
    if (!tableExists(db, QStringLiteral("lists")))
        return;
    QList<VCard> lists;
    QHash<QString, qsizetype> listByUid;
    if (!forEachRow(db, QStringLiteral("SELECT uid, name FROM lists ORDER BY rowid"), read.error,
                    [&](sqlite3_stmt* row) {
                        VCard list;
                        list.uid = columnText(row, 0);
                        list.name = columnText(row, 1).trimmed();
                        list.isGroup = true;
                        // listByUid maps a list's uid to its index, so that list_cards rows can
                        // find their list.
                        listByUid.insert(list.uid, lists.size());
                        lists += list;
                        return guard.allows(read.cards.size() + lists.size());
                    }))
        return;
    if (tableExists(db, QStringLiteral("list_cards"))) {
        // A failure here does not return early, but its message stays in read.error. Rows naming
        // an unknown list are skipped, and each member is written as "urn:uuid:" followed by the
        // card's uid.
        forEachRow(db, QStringLiteral("SELECT list, card FROM list_cards ORDER BY rowid"),
                   read.error, [&](sqlite3_stmt* row) {
                       const auto it = listByUid.constFind(columnText(row, 0));
                       if (it != listByUid.constEnd())
                           lists[*it].members += QLatin1String("urn:uuid:") + columnText(row, 1);
                       return guard.allows(0);
                   });
    }
    // Lists follow all cards in the result.
    read.cards += lists;
}

} // namespace

BookRead readThunderbirdBook(const QString& path, const BookLimits& limits) {
    BookRead read;
    ReadGuard guard(limits);
    Db db = openReadOnly(path, read.error, guard);
    if (db)
        readThunderbirdCards(db.get(), guard, read);
    guard.settle(read);
    return read;
}

namespace {

void readEvolutionFolder(sqlite3* db, const QString& table, ReadGuard& guard, BookRead& read) {
    // Older layouts keep the addresses in email_1..email_4, newer ones in a
    // table of their own; the vCard, where stored, has them all.
    QHash<QString, QStringList> emailList;
    // The companion table is named after the folder's table with "_email_list" appended.
    const QString listTable = table + QLatin1String("_email_list");
    if (tableExists(db, listTable)) {
        // Errors from the companion table are discarded; only the main table's read can set
        // read.error.
        QString ignored;
        // Addresses are collected per uid, in row order.
        forEachRow(db, QLatin1String("SELECT uid, value FROM ") + quoted(listTable), ignored,
                   [&](sqlite3_stmt* row) {
                       emailList[columnText(row, 0)] += columnText(row, 1);
                       return guard.allows(0);
                   });
    }
    // SELECT * with columns matched by name lets one routine read layouts whose column sets
    // differ; unknown columns are ignored.
    forEachRow(db,
               QLatin1String("SELECT * FROM ") + quoted(table) + QLatin1String(" ORDER BY rowid"),
               read.error, [&](sqlite3_stmt* row) {
                   VCard card;
                   QString fullName, fileAs, vcard;
                   QStringList summaryEmails;
                   const int columns = sqlite3_column_count(row);
                   // Every column whose name starts with email_ adds to the summary addresses, in
                   // column order.
                   for (int c = 0; c < columns; ++c) {
                       const QByteArrayView column(sqlite3_column_name(row, c));
                       if (column == "uid")
                           card.uid = columnText(row, c);
                       else if (column == "full_name")
                           fullName = columnText(row, c).trimmed();
                       else if (column == "file_as")
                           fileAs = columnText(row, c).trimmed();
                       else if (column == "vcard")
                           vcard = columnText(row, c);
                       else if (column == "is_list")
                           card.isGroup = sqlite3_column_int(row, c) != 0;
                       else if (column.startsWith("email_"))
                           summaryEmails += columnText(row, c);
                   }
                   const std::optional<VCard> stored = storedCard(vcard);
                   if (stored) {
                       // The stored vCard's addresses and members replace nothing read so far,
                       // since the card is still empty of both.
                       card.emails = stored->emails;
                       card.members = stored->members;
                       // A row counts as a list when either the is_list column or the stored vCard
                       // says so.
                       card.isGroup = card.isGroup || stored->isGroup;
                   }
                   // The companion table's addresses come after the stored vCard's, then the
                   // summary columns'; addEmail drops duplicates.
                   for (const QString& email : emailList.value(card.uid) + summaryEmails)
                       card.addEmail(email);
                   // Name precedence is full_name, then the stored vCard's name, then file_as.
                   card.name = !fullName.isEmpty() ? fullName : stored ? stored->name : QString();
                   if (card.name.isEmpty())
                       card.name = fileAs;
                   read.cards += card;
                   // The card is appended first, and the guard then judges the new total.
                   return guard.allows(read.cards.size());
               });
}

} // namespace

BookRead readEvolutionBook(const QString& path, const BookLimits& limits) {
    BookRead read;
    ReadGuard guard(limits);
    Db db = openReadOnly(path, read.error, guard);
    QStringList tables;
    // Folder ids are read first, and each one is used as a table name; ids naming no table are
    // skipped.
    if (db && forEachRow(db.get(), QStringLiteral("SELECT folder_id FROM folders ORDER BY rowid"),
                         read.error, [&](sqlite3_stmt* row) {
                             tables += columnText(row, 0);
                             return guard.allows(tables.size());
                         })) {
        for (const QString& table : std::as_const(tables)) {
            if (!tableExists(db.get(), table))
                continue;
            readEvolutionFolder(db.get(), table, guard, read);
            // The first folder that sets an error stops the reading of later folders.
            if (!read.error.isEmpty())
                break;
        }
    }
    guard.settle(read);
    return read;
}
