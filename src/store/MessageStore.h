#pragma once

#include "mail/MailMessage.h"
#include "store/Sqlite.h"
#include "store/StoreResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

// The two mailboxes of the message store.
enum class Mailbox { Outbox, Sent };

// One message row of Outbox or Sent, as the mailbox lists and the viewer
// show it.  The body is the stored text ("\r\n" after every line).
struct MessageRow {
    qint64 ID = 0;
    QString From;
    QString To; // the stored column is spelt Too
    QString CC;
    QString BCC;
    QString Subject;
    QString Body;
    QDateTime Date; // local time
    qint64 Size = 0;

    // The mailbox grids' size column: Size div 1024 and "KB" above 1023,
    // otherwise Size in decimal.
    QString sizeInKB() const;
};
QString sizeInKB(qint64 size);

// One row of a mailbox list as the windows show it: no body, no CC or BCC.
// The texts are UTF-8 and valid only during the call that receives the row.
struct MessageListEntry {
    static constexpr qint64 NoDate = std::numeric_limits<qint64>::min();
    // The wall-clock time of a local date, with no zone: milliseconds since
    // 30 December 1899 (what the lists show and sort by, so a list never
    // asks the time zone anything).
    static qint64 localMsecs(const QDate& day, const QTime& time) {
        return (day.toJulianDay() - 2415019) * 86400000 + time.msecsSinceStartOfDay();
    }

    qint64 ID = 0;
    QByteArrayView From;
    QByteArrayView To;
    QByteArrayView Subject;
    qint64 Date = NoDate; // localMsecs of the stored Date
    qint64 Size = 0;
};

// One row of the attachments of a message, without its bytes.
struct AttachmentRow {
    qint64 ID = 0;
    qint64 EmailID = 0;
    QString AttachmentFileName; // ":" + name for a stored file, else the user's full path
    qint64 bodySize = 0;
    bool isStored() const { return AttachmentFileName.startsWith(QLatin1Char(':')); }
};

// The data module: the one connection to the message store, shared by
// every window for the whole run.  The calls come from the user-interface
// thread, except that the sending thread records a message the server has
// accepted the moment it has (moveMessage, deleteMessage): the calls below
// take turns.  The database is one file, Pictavo.db, in the data folder.
//
// Messages are addressed by ID, which is unique over Outbox and Sent
// together and survives a move.  A message's attachments are the rows of
// Attachment with its ID, in ascending Attachment.ID.
//
// Every write runs in one transaction and reports its outcome; a failed
// write leaves the store as it was, and the caller decides what to tell
// the user (the composed message is the caller's and stays untouched).
class MessageStore {
public:
    static constexpr char DatabaseFileName[] = "Pictavo.db";

    // tempFolder: the program's private temporary folder; stored
    // attachments are written into fresh subfolders of it on load.
    explicit MessageStore(const QString& tempFolder);
    ~MessageStore();
    MessageStore(const MessageStore&) = delete;
    MessageStore& operator=(const MessageStore&) = delete;

    // --- The connection -------------------------------------------------
    // Opens the database in the data folder and brings its layout up to
    // date.  It must exist and hold the four tables.  False with *error
    // otherwise; the module is then closed (folder() still tells the folder
    // tried).
    bool open(const QString& folder, QString* error = nullptr);
    void close();
    // Closes and points the connection at a folder without opening it, as
    // start-up does before it asks for a data folder.
    void setFolder(const QString& folder) {
        close();
        m_folder = folder;
    }
    bool isOpen() const { return m_db.isOpen(); }
    // The data folder as given to open(), unchanged.
    QString folder() const { return m_folder; }
    // The database file of a data folder.
    static QString databasePath(const QString& folder);
    // The database files of the folder become the user's alone.
    static void narrowModes(const QString& folder);
    // A data folder is complete when Pictavo.db exists and holds the four
    // tables.  Never creates or changes anything.
    static bool isComplete(const QString& folder);
    // Makes the empty database in a folder (the folder is created when
    // missing); an existing complete database is left alone.
    static bool createEmpty(const QString& folder, QString* error = nullptr);
    // The connection itself, for maintenance (repair, backup) and for the
    // own address book, which keeps its contacts in the same file.  It
    // stays the same object across close() and open().
    SqliteDb& connection() { return m_db; }

    // --- Messages -------------------------------------------------------
    // Appends the message and its attachments to a mailbox.  Temporary
    // attachments are stored (":" + file name, the bytes streamed from the
    // file); user files are linked (their full path, no bytes).  Size is the
    // bytes of all attachment files that exist plus the length of the body
    // text.  Date is now.  Nothing is stored unless all of it is.
    StoreResult storeMessage(Mailbox box, const MailMessage& message);

    // Fills the message from a row: addresses parsed, body lines, date.
    // Its attachments are replaced: linked rows become user attachments;
    // stored rows are written, under their file-name part only, into a new
    // private folder of this load inside the temporary folder and become
    // temporary attachments (message.clearAttachments() removes them).
    // With InMemory, stored rows become attachments holding their bytes
    // instead, and no file is written: for a reader that only sends them.
    enum class StoredAttachments { AsFiles, InMemory };
    StoreResult loadMessage(Mailbox box, qint64 id, MailMessage& message,
                            StoredAttachments as = StoredAttachments::AsFiles);

    // Moves a message into the other mailbox with the same ID, so its
    // attachments stay with it.  date, when given, replaces the Date of the
    // moved row (the time of sending).  All or nothing.
    StoreResult moveMessage(Mailbox source, Mailbox target, qint64 id,
                            std::optional<QDateTime> date = std::nullopt);

    // Deletes a message and its attachment rows.
    StoreResult deleteMessage(Mailbox box, qint64 id);

    // Changes subject and body of a stored message (the viewer's edit).
    StoreResult updateMessage(Mailbox box, qint64 id, const QString& subject, const QString& body);

    // The rows of a mailbox in table order (ascending ID), or by date.
    enum class Order { Table, DateAscending };
    QList<MessageRow> messages(Mailbox box, Order order = Order::Table);
    std::optional<MessageRow> message(Mailbox box, qint64 id);
    // The rows of a mailbox as its window lists them, in table order, each
    // handed to row as it is read: a long list is copied only into what the
    // window keeps.  False when the store is not open.
    bool listMessages(Mailbox box, const std::function<void(const MessageListEntry&)>& row);
    qint64 messageCount(Mailbox box);

    // The attachment rows of a message, in order.
    QList<AttachmentRow> messageAttachments(qint64 id);

private:
    struct Statements;
    bool prepare();
    StoreResult failure(const QString& what);
    StoreResult storeAttachments(qint64 emailId, const MailMessage& message);
    StoreResult deleteAttachmentsOf(qint64 id);

    QString m_tempFolder;
    QString m_folder;
    SqliteDb m_db;
    std::unique_ptr<Statements> m_st;
    // Recursive: a call may make another (a load lists attachments).
    std::recursive_mutex m_lock;
};

const char* mailboxTableName(Mailbox box);
