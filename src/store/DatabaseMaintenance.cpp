/*
 * Repairs, compacts, empties and copies the SQLite message store. Repair first lets DatabaseCheck
 * refuse a file it must not touch, closes the store, and checks each table and the whole file on
 * its own connection. When any check fails it rebuilds the file from its readable rows, then
 * reopens the store. The report combines the checks with the reopening. Compact and empty work on
 * the store's open connection, copy uses two connections of its own, and the AndReport functions
 * wrap each in the prompter's boxes.
 */
#include "store/DatabaseMaintenance.h"

#include "common/Prompter.h"
#include "store/DatabaseCheck.h"
#include "store/MessageStore.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace {

// One table's own check.  An error while checking (a damaged page that
// the engine refuses to read) is a failed check, not a crash.
bool tablePasses(SqliteDb& db, const QString& table) {
    const QByteArray sql = "PRAGMA integrity_check(" + table.toLatin1() + ")";
    SqliteStatement st(db.handle(), sql.constData());
    // A failed preparation, or a step that yields no row, counts as a failure, as does any first
    // row other than "ok".
    if (!st.isValid() || st.step() != SQLITE_ROW)
        return false;
    return st.text(0) == QLatin1String("ok");
}

bool wholeFilePasses(SqliteDb& db) {
    SqliteStatement st(db.handle(), "PRAGMA integrity_check");
    return st.isValid() && st.step() == SQLITE_ROW && st.text(0) == QLatin1String("ok");
}

// The next readable rowid after `last` in src.<table>, skipping ahead
// over ranges the engine cannot read: one row past a damaged page, then
// ever larger jumps, so a lost page costs a few probes, not a scan.
std::optional<qint64> nextReadable(SqliteStatement& probe, qint64 last) {
    qint64 from = last;
    for (int attempt = 0; attempt < 63; ++attempt) {
        probe.reset();
        probe.bind(1, from);
        const int rc = probe.step();
        if (rc == SQLITE_ROW)
            return probe.int64(0);
        if (rc == SQLITE_DONE)
            return std::nullopt;
        // The skips double: when the probe above 10 fails, the next probes ask for rows above 11,
        // 13, 17, 25 and so on. The guard stops before from would overflow, and 63 failed probes
        // end the search as if the table were done.
        const qint64 jump = qint64(1) << attempt;
        if (from > std::numeric_limits<qint64>::max() - jump)
            break;
        from += jump;
    }
    return std::nullopt;
}

void copyReadableRows(SqliteDb& db, const QString& table) {
    const QByteArray t = table.toLatin1();
    SqliteStatement probe(db.handle(), QByteArray("SELECT rowid FROM src." + t +
                                                  " WHERE rowid > ?1 ORDER BY rowid LIMIT 1")
                                           .constData());
    // OR IGNORE keeps a row that is already present in the fresh table and skips the copy instead
    // of failing it.
    SqliteStatement copy(db.handle(), QByteArray("INSERT OR IGNORE INTO main." + t +
                                                 " SELECT * FROM src." + t + " WHERE rowid = ?1")
                                          .constData());
    if (!probe.isValid() || !copy.isValid())
        return;
    // Starting below every rowid makes the first probe find the table's smallest rowid, negative
    // ones included.
    qint64 last = std::numeric_limits<qint64>::min();
    while (const std::optional<qint64> row = nextReadable(probe, last)) {
        copy.reset();
        copy.bind(1, *row);
        copy.run(); // an unreadable row is left behind
        last = *row;
    }
}

// Builds a fresh database beside the damaged one from its readable rows.
bool rebuild(const QString& dbPath) {
    const QString fresh = dbPath + QStringLiteral(".rebuild");
    // Leftovers of an earlier rebuild are removed, so the fresh file starts from the empty schema
    // alone.
    QFile::remove(fresh);
    QFile::remove(fresh + QStringLiteral("-journal"));
    {
        SqliteDb db;
        QString why;
        if (!db.open(fresh, true, &why) || !Schema::upgrade(db, &why))
            return false;
        // Apostrophes in the path are doubled, so the path stays one SQL string literal.
        const QByteArray attach =
            "ATTACH DATABASE '" + QFile::encodeName(dbPath).replace('\'', "''") + "' AS src";
        if (!db.exec(attach.constData()))
            return false;
        // One transaction holds every copied row; a failed commit or detach returns before the
        // damaged file is touched.
        db.exec("BEGIN");
        for (const QString& table : Schema::tableNames())
            copyReadableRows(db, table);
        // No ID may come back: the sequence continues above every ID seen.
        db.exec("UPDATE main.MessageIds SET LastID = max(LastID,"
                " ifnull((SELECT max(LastID) FROM src.MessageIds), 0),"
                " ifnull((SELECT max(ID) FROM main.Outbox), 0),"
                " ifnull((SELECT max(ID) FROM main.Sent), 0),"
                " ifnull((SELECT max(EmailID) FROM main.Attachment), 0))");
        if (!db.exec("COMMIT") || !db.exec("DETACH DATABASE src"))
            return false;
        db.exec("PRAGMA journal_mode = WAL");
    }
    // The damaged file is renamed, not deleted, before the fresh one takes its name; a failed
    // rename leaves the damaged file under the database's name.
    const QString damaged = dbPath + QStringLiteral(".damaged");
    QFile::remove(damaged);
    if (!QFile::rename(dbPath, damaged))
        return false;
    // Otherwise the old file's WAL and shared-memory files would sit beside the fresh file under
    // the database's name.
    QFile::remove(dbPath + QStringLiteral("-wal"));
    QFile::remove(dbPath + QStringLiteral("-shm"));
    QFile::remove(fresh + QStringLiteral("-wal"));
    QFile::remove(fresh + QStringLiteral("-shm"));
    return QFile::rename(fresh, dbPath);
}

// Why a closed store cannot be worked on.
QString notOpenCause(const MessageStore& dm) {
    const DatabaseCheck check = DatabaseCheck::of(dm.folder());
    // A closed store whose file checks out gets the generic cause; otherwise the check's text
    // names what is wrong.
    return check.ok() ? QStringLiteral("the database is not open") : check.text();
}

} // namespace

namespace DatabaseMaintenance {

QString RepairReport::text() const {
    QString out;
    for (int i = 0; i < 4; ++i)
        out += QStringLiteral("\"%1\" table: repair %2\r")
                   .arg(Schema::tableNames()[i],
                        passed[size_t(i)] ? QStringLiteral("passed") : QStringLiteral("failed"));
    return out;
}

QString RepairReport::message() const {
    if (!generalFailure)
        return text();
    // A refusal adds the check's text under the headline; a failed rebuild shows the headline
    // alone.
    return refusal.isEmpty() ? QStringLiteral("Database Repair failed!")
                             : QStringLiteral("Database Repair failed!\r") + refusal;
}

RepairReport repair(MessageStore& dm) {
    RepairReport report;
    const QString folder = dm.folder();
    const QString path = MessageStore::databasePath(folder);
    // Refused before closing, so a file it must not touch is neither checked nor rebuilt, and the
    // store stays as it was.
    if (const DatabaseCheck check = DatabaseCheck::of(folder); check.refusesMaintenance()) {
        report.generalFailure = true;
        report.refusal = check.text();
        return report;
    }
    // The store's own connection is closed, so the checks and the rebuild work on the file alone.
    dm.close();
    std::array<bool, 4> checked{};
    bool whole = false;
    {
        SqliteDb db;
        // A missing file, or one that cannot be opened, leaves every check false.
        if (QFileInfo(path).isFile() && db.open(path, false, nullptr)) {
            for (int i = 0; i < 4; ++i)
                checked[size_t(i)] = tablePasses(db, Schema::tableNames()[i]);
            whole = wholeFilePasses(db);
        }
    }
    // Any failed table or whole-file check triggers a rebuild, but only while the file exists; a
    // missing file is left for the reopening to report.
    const bool allPassed = whole && checked == std::array<bool, 4>{true, true, true, true};
    // A rebuild that cannot even swap the files in is a failure of the
    // repair as a whole, not of one table.
    if (!allPassed && QFileInfo(path).isFile() && !rebuild(path))
        report.generalFailure = true;
    // Reopened whatever happened, so after a failed rebuild too the store is in use again when the
    // file still opens.
    const bool reopened = dm.open(folder);
    // A table counts as passed only when its check passed and the store reopened; a table that was
    // rebuilt still reports "failed".
    for (size_t i = 0; i < 4; ++i)
        report.passed[i] = checked[i] && reopened;
    return report;
}

bool compact(MessageStore& dm, QString* error) {
    if (!dm.isOpen()) {
        if (error)
            *error = notOpenCause(dm);
        return false;
    }
    return dm.connection().exec("VACUUM", error);
}

bool emptyMailboxes(MessageStore& dm, QString* error) {
    if (!dm.isOpen()) {
        if (error)
            *error = notOpenCause(dm);
        return false;
    }
    // The three statements run one by one with no transaction around them, so a failure keeps the
    // deletions already done.
    for (const char* sql : {"DELETE FROM Outbox", "DELETE FROM Sent", "DELETE FROM Attachment"}) {
        if (!dm.connection().exec(sql, error))
            return false;
    }
    return true;
}

bool copyDatabase(const QString& fromFolder, const QString& toFolder, QString* error) {
    SqliteDb source;
    SqliteDb target;
    if (!source.open(MessageStore::databasePath(fromFolder), false, error) ||
        !target.open(MessageStore::databasePath(toFolder), true, error))
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup) {
        if (error)
            *error = target.lastError();
        return false;
    }
    // -1 copies every page in one step. finish runs whatever the step returned, releasing the
    // backup, and the saved step code decides the result.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

void repairAndReport(MessageStore& dm, Prompter& prompter) {
    prompter.report(QStringLiteral("Database Repair Report"), repair(dm).message());
}

void confirmAndEmptyMailboxes(MessageStore& dm, Prompter& prompter) {
    // Nothing is deleted unless the answer is Yes.
    if (prompter.confirm(QStringLiteral("Are you sure you want to empty the database?\rThis "
                                        "operation will permanently delete the following "
                                        "tables:\rOutbox, Sent, and Attachment"),
                         Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    QString why;
    prompter.report(QStringLiteral("Database clearing Report"),
                    emptyMailboxes(dm, &why)
                        ? QStringLiteral("Clear operation terminated successfully!")
                        : QStringLiteral("Clear operation failed!\r") + why);
}

void compactAndReport(MessageStore& dm, Prompter& prompter) {
    QString why;
    prompter.report(QStringLiteral("Database Compact Report"),
                    compact(dm, &why) ? QStringLiteral("Compact operation terminated successfully!")
                                      : QStringLiteral("Compact operation failed!\r") + why);
}

} // namespace DatabaseMaintenance
