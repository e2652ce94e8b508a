#pragma once

#include <QString>
#include <QStringList>

class SqliteDb;

// The database's layout, kept in one place.  The version lives in
// PRAGMA user_version; each release that changes the layout appends one
// step to the list in Schema.cpp, and opening an older database runs the
// missing steps inside one transaction, so a user's mail survives every
// upgrade or nothing changes at all.
namespace Schema {

// The four tables, in the order start-up and repair visit them.
inline const QStringList& tableNames() {
    static const QStringList names{QStringLiteral("Recipient"), QStringLiteral("Sent"),
                                   QStringLiteral("Outbox"), QStringLiteral("Attachment")};
    return names;
}

int currentVersion();

// The statement that creates one table (IF NOT EXISTS), as the latest
// version has it; used by repair to make a fresh copy.
QString createStatement(const QString& table);

// Brings the database to the current version (creating every table in an
// empty one).  False with *error when a step fails; then nothing changed.
// A database of a later version than this program knows is refused.
bool upgrade(SqliteDb& db, QString* error);

// True when the database holds the four tables.
bool hasAllTables(SqliteDb& db);

} // namespace Schema
