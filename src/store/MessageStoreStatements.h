/*
 * Builds and holds the data module's SQL statements, each prepared once against one connection.
 * Statements that exist per mailbox come in arrays of two, indexed by index(box). Each is built
 * from one pattern by sql(), which fills in that mailbox's table and the shared column list.
 * allValid() tells whether every one of them prepared, so a layout lacking a table or column shows
 * up when the database opens rather than at first use.
 */
#pragma once

// The data module's prepared statements, shared by its source files only.

#include "store/MessageStore.h"

namespace MessageStoreDetail {

// Outbox is slot 0 and Sent is slot 1 of each two-element statement array below.
inline int index(Mailbox box) {
    return box == Mailbox::Outbox ? 0 : 1;
}

// The column order shared by both mailbox tables. From and Date are quoted so that they read as
// column names rather than SQL keywords, and the To field is the column Too.
inline constexpr char MessageColumns[] =
    "ID, \"From\", Too, CC, BCC, Subject, Body, \"Date\", Size";

// %T becomes the mailbox's table name and %C the column list. For example, "SELECT count(*) FROM
// %T" counts the rows of that one table.
inline QByteArray sql(const char* pattern, Mailbox box) {
    return QByteArray(pattern).replace("%T", mailboxTableName(box)).replace("%C", MessageColumns);
}

} // namespace MessageStoreDetail

// Every statement the module runs, prepared once when the database opens.
struct MessageStore::Statements {
    // nextId raises the counter in MessageIds and returns its new value, so IDs come from one
    // sequence shared by both mailboxes. An attachment's size is the length of its stored body, or
    // 0 when the body is NULL, as for a linked file.
    explicit Statements(sqlite3* db)
        : nextId(db, "UPDATE MessageIds SET LastID = LastID + 1 RETURNING LastID")
        , insertAttachment(db, "INSERT INTO Attachment (EmailID, AttachmentFileName, "
                               "AttachmentBody) VALUES (?1, ?2, ?3)")
        , attachmentsOf(db, "SELECT ID, EmailID, AttachmentFileName, "
                            "ifnull(length(AttachmentBody), 0) FROM Attachment "
                            "WHERE EmailID = ?1 ORDER BY ID")
        , deleteAttachments(db, "DELETE FROM Attachment WHERE (EmailID = ?1)") {
        for (Mailbox box : {Mailbox::Outbox, Mailbox::Sent}) {
            const int i = MessageStoreDetail::index(box);
            // The insert names all nine columns, ID included, so the caller supplies the ID.
            insert[i] = SqliteStatement(
                db, MessageStoreDetail::sql(
                        "INSERT INTO %T (%C) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", box));
            select[i] = SqliteStatement(
                db, MessageStoreDetail::sql("SELECT %C FROM %T WHERE ID = ?1", box));
            list[i] =
                SqliteStatement(db, MessageStoreDetail::sql("SELECT %C FROM %T ORDER BY ID", box));
            // Only the columns a mailbox list shows, in the order of MessageListEntry's fields.
            listShown[i] = SqliteStatement(
                db,
                MessageStoreDetail::sql(
                    "SELECT ID, \"From\", Too, Subject, \"Date\", Size FROM %T ORDER BY ID", box));
            // Rows with equal dates fall back to ascending ID.
            listByDate[i] = SqliteStatement(
                db, MessageStoreDetail::sql("SELECT %C FROM %T ORDER BY \"Date\", ID", box));
            count[i] = SqliteStatement(db, MessageStoreDetail::sql("SELECT count(*) FROM %T", box));
            remove[i] =
                SqliteStatement(db, MessageStoreDetail::sql("DELETE FROM %T WHERE ID = ?1", box));
            edit[i] = SqliteStatement(
                db, MessageStoreDetail::sql("UPDATE %T SET Subject = ?2, Body = ?3 WHERE ID = ?1",
                                            box));
            setDate[i] = SqliteStatement(
                db, MessageStoreDetail::sql("UPDATE %T SET \"Date\" = ?2 WHERE ID = ?1", box));
            const Mailbox other = box == Mailbox::Outbox ? Mailbox::Sent : Mailbox::Outbox;
            // Copies a row of the other mailbox into this one with every column, ID included, so
            // attachment rows keyed by EmailID still match after a move. copyFrom[i] fills mailbox
            // i.
            copyFrom[i] = SqliteStatement(
                db, QByteArray(MessageStoreDetail::sql("INSERT INTO %T (%C) SELECT %C FROM ", box) +
                               mailboxTableName(other) + " WHERE ID = ?1")
                        .constData());
        }
    }

    // A statement that fails to prepare is still constructed, so validity is checked here
    // afterwards. A single invalid statement in either slot makes this false.
    bool allValid() const {
        for (int i = 0; i < 2; ++i) {
            if (!insert[i].isValid() || !select[i].isValid() || !list[i].isValid() ||
                !listShown[i].isValid() || !listByDate[i].isValid() || !count[i].isValid() ||
                !remove[i].isValid() || !edit[i].isValid() || !setDate[i].isValid() ||
                !copyFrom[i].isValid())
                return false;
        }
        return nextId.isValid() && insertAttachment.isValid() && attachmentsOf.isValid() &&
               deleteAttachments.isValid();
    }

    SqliteStatement nextId, insertAttachment, attachmentsOf, deleteAttachments;
    SqliteStatement insert[2], select[2], list[2], listShown[2], listByDate[2], count[2], remove[2],
        edit[2], setDate[2], copyFrom[2];
};
