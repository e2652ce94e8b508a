#pragma once

#include <QString>
#include <array>

class Prompter;
class MessageStore;

// Repair, compact, empty and copy of the message store.  The data module is
// closed for a moment by each and open again afterwards where possible.
namespace DatabaseMaintenance {

// Per table, in the order Recipient, Sent, Outbox, Attachment.
struct RepairReport {
    std::array<bool, 4> passed{};
    bool generalFailure = false; // the database could not even be closed
    // Why the file was left alone (a newer program's database...), with
    // generalFailure.
    QString refusal;
    // One line per table, each ending in "\r".
    QString text() const;
    // The text of the report box.
    QString message() const;
};

// Checks every table (PRAGMA integrity_check).  A database that is newer
// than this program, no database at all, locked or out of reach is left
// alone and the report says why.  When one fails, the whole
// file is rebuilt by copying every readable row of every table into a fresh
// database that then takes its place; the damaged file is kept beside it
// as "Pictavo.db.damaged".  A table that failed its check reports "failed"
// even when its readable rows were saved.
RepairReport repair(MessageStore& dm);

// Rebuilds the file without its free pages (VACUUM).  Compact and empty
// need the open database; when it is not, *error names the cause.
bool compact(MessageStore& dm, QString* error = nullptr);

// Deletes every row of Outbox, Sent and Attachment, in that order; stops at
// the first failure.  The own address book stays.
bool emptyMailboxes(MessageStore& dm, QString* error = nullptr);

// Copies the database of one data folder into another with SQLite's backup
// API (a consistent copy even while the source is open in WAL mode),
// replacing a database there.
bool copyDatabase(const QString& fromFolder, const QString& toFolder, QString* error = nullptr);

// The dialogues of the "Database" page, on a prompter.
void repairAndReport(MessageStore& dm, Prompter& prompter);
void confirmAndEmptyMailboxes(MessageStore& dm, Prompter& prompter);
void compactAndReport(MessageStore& dm, Prompter& prompter);

} // namespace DatabaseMaintenance
