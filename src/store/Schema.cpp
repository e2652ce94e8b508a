#include "store/Schema.h"

#include "store/Sqlite.h"

#include <vector>

namespace {

// Outbox and Sent share their columns.  Their IDs are not the tables' own
// counters: both draw from MessageIds, so an ID is unique over the two and
// a moved message keeps it (attachment rows point at it).
QString mailboxTable(const char* name) {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "ID INTEGER PRIMARY KEY NOT NULL, "
                          "\"From\" TEXT NOT NULL DEFAULT '', "
                          "Too TEXT NOT NULL DEFAULT '', "
                          "CC TEXT NOT NULL DEFAULT '', "
                          "BCC TEXT NOT NULL DEFAULT '', "
                          "Subject TEXT NOT NULL DEFAULT '', "
                          "Body TEXT NOT NULL DEFAULT '', "
                          "\"Date\" TEXT NOT NULL DEFAULT '', "
                          "Size INTEGER NOT NULL DEFAULT 0)")
        .arg(QLatin1String(name));
}

const char* const RecipientSql = "CREATE TABLE IF NOT EXISTS Recipient ("
                                 "ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                                 "Name TEXT NOT NULL DEFAULT '', "
                                 "Address TEXT NOT NULL DEFAULT '', "
                                 "Selected INTEGER NOT NULL DEFAULT 0)";

const char* const AttachmentSql = "CREATE TABLE IF NOT EXISTS Attachment ("
                                  "ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                                  "EmailID INTEGER NOT NULL, "
                                  "AttachmentFileName TEXT NOT NULL DEFAULT '', "
                                  "AttachmentBody BLOB)";

// Version 1: the four tables, the shared message ID sequence and the index
// by which a message finds its attachments.
bool version1(SqliteDb& db, QString* error) {
    const QString sql =
        QString::fromLatin1(RecipientSql) + QLatin1Char(';') + mailboxTable("Outbox") +
        QLatin1Char(';') + mailboxTable("Sent") + QLatin1Char(';') +
        QString::fromLatin1(AttachmentSql) +
        QStringLiteral(";CREATE INDEX IF NOT EXISTS AttachmentByEmail ON Attachment(EmailID, ID);"
                       "CREATE INDEX IF NOT EXISTS OutboxByDate ON Outbox(\"Date\");"
                       "CREATE INDEX IF NOT EXISTS SentByDate ON Sent(\"Date\");"
                       "CREATE TABLE IF NOT EXISTS MessageIds (LastID INTEGER NOT NULL);"
                       "INSERT INTO MessageIds SELECT max(ifnull((SELECT max(ID) FROM Outbox),0),"
                       " ifnull((SELECT max(ID) FROM Sent),0),"
                       " ifnull((SELECT max(EmailID) FROM Attachment),0))"
                       " WHERE NOT EXISTS (SELECT 1 FROM MessageIds)");
    return db.exec(sql.toUtf8().constData(), error);
}

// Version 2: contacts found by address or name whatever the case of
// letters, for the address book of 100,000.  SQLite's own NOCASE, so every
// connection, the maintenance ones too, can read and check the file.
bool version2(SqliteDb& db, QString* error) {
    // A table of another layout under the name (an incomplete folder made
    // by hand) keeps its rows; it only goes without the indexes.
    {
        SqliteStatement columns(db.handle(), "SELECT count(*) FROM pragma_table_info('Recipient') "
                                             "WHERE name IN ('Address', 'Name')");
        if (columns.step() != SQLITE_ROW || columns.int64(0) != 2)
            return true;
    }
    return db.exec(
        "CREATE INDEX IF NOT EXISTS RecipientByAddressNoCase ON Recipient(Address COLLATE NOCASE);"
        "CREATE INDEX IF NOT EXISTS RecipientByNameNoCase ON Recipient(Name COLLATE NOCASE)",
        error);
}

using Step = bool (*)(SqliteDb&, QString*);
const std::vector<Step>& steps() {
    static const std::vector<Step> list{version1, version2};
    return list;
}

int userVersion(SqliteDb& db) {
    SqliteStatement st(db.handle(), "PRAGMA user_version");
    return st.step() == SQLITE_ROW ? int(st.int64(0)) : -1;
}

} // namespace

namespace Schema {

int currentVersion() {
    return int(steps().size());
}

QString createStatement(const QString& table) {
    if (table == QLatin1String("Recipient"))
        return QString::fromLatin1(RecipientSql);
    if (table == QLatin1String("Attachment"))
        return QString::fromLatin1(AttachmentSql);
    return mailboxTable(table.toLatin1().constData());
}

bool upgrade(SqliteDb& db, QString* error) {
    const int from = userVersion(db);
    if (from < 0) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (from == currentVersion())
        return true;
    if (from > currentVersion()) {
        if (error)
            *error = QStringLiteral("the database was written by a newer Pictavo (version %1)")
                         .arg(from);
        return false;
    }
    SqliteTransaction tx(db);
    if (!tx.started()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    for (int v = from; v < currentVersion(); ++v) {
        if (!steps()[size_t(v)](db, error))
            return false;
    }
    const QByteArray set = "PRAGMA user_version = " + QByteArray::number(currentVersion());
    return db.exec(set.constData(), error) && tx.commit(error);
}

bool hasAllTables(SqliteDb& db) {
    SqliteStatement st(db.handle(),
                       "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                       "('Recipient', 'Sent', 'Outbox', 'Attachment')");
    return st.step() == SQLITE_ROW && st.int64(0) == 4;
}

} // namespace Schema
