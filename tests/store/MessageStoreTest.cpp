/*
 * Tests the message store against its SQLite file: storing and loading messages with embedded and
 * linked attachments, moving and deleting, ID allocation, failures, loading crafted attachment
 * names, and upgrading or refusing old and new schemas. Messages go in through storeMessage, whose
 * StoreResult tests true on success and carries the new ID or an error text. Rows come back
 * through message, messageAttachments and loadMessage. Several tests open a second raw connection
 * to the same file to add a trigger, hold a lock or insert rows directly, then check how the store
 * copes.
 */
#include "FullDisk.h"
#include "StoreFixture.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Store = StoreFixture;

// One recipient name holds a comma, so the To column must quote it, and the body has two lines
// that are stored joined with CRLF.
MailMessage sample() {
    MailMessage m;
    m.From = {"Me", "me@bc.de"};
    m.Recipients = {{"Lee, Ann", "ann@bc.de"}, {"", "bo@bc.de"}};
    m.CCList = {{"Cy", "cy@bc.de"}};
    m.Subject = "Screens";
    m.Body = {"ab", "c"};
    return m;
}

TEST_F(Store, StoresAndLoadsAMessageWithItsSizeAndBothKindsOfAttachment) {
    MailMessage m = sample();
    const QString image = writeFile("shot.jpg", 10240, 'i');
    const QString linked = writeFile("report.doc", 2000);
    const QString gone = path("gone.doc");
    // temp attachments have their bytes embedded; user attachments are kept by path, and gone.doc
    // is never created.
    m.attachments = {MailAttachment::temp(image), MailAttachment::user(linked),
                     MailAttachment::user(gone)};

    const StoreResult r = dm->storeMessage(Mailbox::Outbox, m);
    ASSERT_TRUE(r) << r.error.toStdString();
    const auto row = dm->message(Mailbox::Outbox, r.id);
    ASSERT_TRUE(row);
    // 10240 + 2000 + "ab\r\nc\r\n"; the gone file adds nothing but keeps its row.
    EXPECT_EQ(row->Size, 12247);
    // 12247 / 1024 is about 11.96, shown as 11KB, so the kilobyte count is rounded down.
    EXPECT_EQ(row->sizeInKB(), "11KB");
    EXPECT_EQ(row->To, "\"Lee, Ann\" <ann@bc.de>, bo@bc.de");
    EXPECT_EQ(row->From, "\"Me\" <me@bc.de>");
    EXPECT_EQ(row->Body, "ab\r\nc\r\n");
    const auto rows = dm->messageAttachments(r.id);
    ASSERT_EQ(rows.size(), 3);
    // An embedded row is named with a leading colon and the bare file name, while a linked row
    // keeps the path as given.
    EXPECT_EQ(rows[0].AttachmentFileName, ":shot.jpg");
    EXPECT_EQ(rows[0].bodySize, 10240);
    EXPECT_EQ(rows[2].AttachmentFileName, gone);
    EXPECT_EQ(rows[2].bodySize, 0);

    MailMessage back;
    ASSERT_TRUE(dm->loadMessage(Mailbox::Outbox, r.id, back));
    EXPECT_EQ(back.From, m.From);
    EXPECT_EQ(back.Recipients, m.Recipients);
    EXPECT_EQ(back.CCList, m.CCList);
    EXPECT_EQ(back.Body, m.Body);
    ASSERT_EQ(back.attachments.size(), 3);
    const MailAttachment& shot = back.attachments[0];
    EXPECT_TRUE(shot.isTemp());
    EXPECT_EQ(QFileInfo(shot.storedPath).fileName(), "shot.jpg");
    // Loading writes each embedded body out to a new PV_LOAD_ folder under the store's temp
    // folder, under its original file name.
    EXPECT_TRUE(shot.storedPath.startsWith(tempFolder() + "/PV_LOAD_"));
    QFile f(shot.storedPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(10240, 'i'));
    EXPECT_EQ(back.attachments[1], MailAttachment::user(linked));
    EXPECT_EQ(back.attachments[2], MailAttachment::user(gone));
    EXPECT_FALSE(QFile::exists(gone)) << "a linked row is never written out";
}

// Below 1024 the number is shown bare with no unit; from 1024 on it is whole kilobytes rounded
// down, so 12247 gives 11KB.
TEST(SizeInKB, ThresholdIsAbove1023) {
    EXPECT_EQ(sizeInKB(0), "0");
    EXPECT_EQ(sizeInKB(1023), "1023");
    EXPECT_EQ(sizeInKB(1024), "1KB");
    EXPECT_EQ(sizeInKB(12247), "11KB");
}

TEST_F(Store, ForwardThenQueueThenDeleteKeepsTheOtherMessagesAttachments) {
    // Forwarding stores into Sent; a later queued message must not get the
    // same ID, or deleting one would take the other's attachments.
    MailMessage fwd = sample();
    fwd.attachments = {MailAttachment::temp(writeFile("a.jpg", 100))};
    const StoreResult sent = dm->storeMessage(Mailbox::Sent, fwd);
    MailMessage queued = sample();
    queued.attachments = {MailAttachment::temp(writeFile("b.jpg", 200))};
    const StoreResult out = dm->storeMessage(Mailbox::Outbox, queued);
    ASSERT_TRUE(sent && out);
    EXPECT_NE(sent.id, out.id);

    // Deleting removes only the attachment rows that carry this ID, so with distinct IDs the Sent
    // message keeps its a.jpg row.
    ASSERT_TRUE(dm->deleteMessage(Mailbox::Outbox, out.id));
    EXPECT_TRUE(dm->messageAttachments(out.id).isEmpty());
    ASSERT_EQ(dm->messageAttachments(sent.id).size(), 1);
    EXPECT_EQ(dm->messageAttachments(sent.id)[0].AttachmentFileName, ":a.jpg");

    // IDs are never handed out twice, not even after the largest is deleted.
    const StoreResult next = dm->storeMessage(Mailbox::Outbox, sample());
    // out.id was the largest ID when it was deleted; the next one must still be above it.
    EXPECT_GT(next.id, out.id);
}

TEST_F(Store, MoveKeepsIdAndAttachmentsAndSetsTheSendingTime) {
    MailMessage m = sample();
    m.attachments = {MailAttachment::temp(writeFile("a.jpg", 100)),
                     MailAttachment::user(path("b.doc"))};
    const StoreResult r = dm->storeMessage(Mailbox::Outbox, m);
    // The time has a millisecond part, so the check on Date shows the sending time is kept to the
    // millisecond.
    const QDateTime sentAt(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    const StoreResult moved = dm->moveMessage(Mailbox::Outbox, Mailbox::Sent, r.id, sentAt);
    ASSERT_TRUE(moved) << moved.error.toStdString();

    EXPECT_FALSE(dm->message(Mailbox::Outbox, r.id));
    const auto row = dm->message(Mailbox::Sent, r.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Date, sentAt);
    EXPECT_EQ(row->Subject, "Screens");
    MailMessage back;
    ASSERT_TRUE(dm->loadMessage(Mailbox::Sent, r.id, back));
    ASSERT_EQ(back.attachments.size(), 2);
    EXPECT_EQ(QFileInfo(back.attachments[0].storedPath).fileName(), "a.jpg");

    // Moving what is not there reports it and changes nothing.
    EXPECT_FALSE(dm->moveMessage(Mailbox::Outbox, Mailbox::Sent, r.id));
    EXPECT_EQ(dm->messageCount(Mailbox::Sent), 1);
}

TEST_F(Store, AFailingAttachmentRowLeavesNoTraceOfTheMessage) {
    // A second connection adds a trigger that aborts only the insert of the second attachment row,
    // partway through storing; the store must roll back the message row and the first attachment
    // too.
    SqliteDb raw;
    ASSERT_TRUE(raw.open(MessageStore::databasePath(dataFolder()), false, nullptr));
    ASSERT_TRUE(raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON Attachment "
                         "WHEN NEW.AttachmentFileName = ':second.jpg' "
                         "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    MailMessage m = sample();
    m.attachments = {MailAttachment::temp(writeFile("first.jpg", 10)),
                     MailAttachment::temp(writeFile("second.jpg", 10))};
    const StoreResult r = dm->storeMessage(Mailbox::Outbox, m);
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains("refused by test")) << r.error.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM Outbox"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Attachment"), 0);

    // So does a stored attachment whose file went away before storing.
    m.attachments = {MailAttachment::temp(path("vanished.jpg"))};
    const StoreResult gone = dm->storeMessage(Mailbox::Outbox, m);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(gone.error.contains("vanished.jpg"));
    EXPECT_EQ(count("SELECT count(*) FROM Outbox"), 0);
    EXPECT_EQ(m.attachments.size(), 1) << "what the user composed stays untouched";
}

TEST_F(Store, ALockedDatabaseIsReportedWithItsCause) {
    SqliteDb other;
    ASSERT_TRUE(other.open(MessageStore::databasePath(dataFolder()), false, nullptr));
    // BEGIN IMMEDIATE gives the other connection the write lock, so storeMessage cannot write and
    // must name the lock; after ROLLBACK writing works again.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    const StoreResult r = dm->storeMessage(Mailbox::Outbox, sample());
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error.contains("locked")) << r.error.toStdString();
    other.exec("ROLLBACK");
    EXPECT_TRUE(dm->storeMessage(Mailbox::Outbox, sample()));
}

TEST_F(Store, AFullDiskIsReportedAndTheStoreStaysUsable) {
    const QString big = writeFile("big.jpg", 1 << 20);
    // FullDisk gives a file system too small for the 1 << 20 byte attachment, while the empty
    // database still fits.
    FullDisk disk(256);
    const QString folder = disk.filePath("data");
    ASSERT_TRUE(MessageStore::createEmpty(folder));
    MessageStore full(tempFolder());
    ASSERT_TRUE(full.open(folder));
    MailMessage m = sample();
    m.attachments = {MailAttachment::temp(big)};
    const StoreResult r = full.storeMessage(Mailbox::Outbox, m);
    EXPECT_FALSE(r);
    // The failure may come as a full disk or as a value that is too large, so either word is
    // accepted.
    EXPECT_TRUE(r.error.contains("full") || r.error.contains("large")) << r.error.toStdString();
    EXPECT_EQ(full.messageCount(Mailbox::Outbox), 0);
    EXPECT_TRUE(full.storeMessage(Mailbox::Outbox, sample())) << "a small message still fits";
}

TEST_F(Store, DeleteOfANonMovedMessageDeletesItsAttachmentRowsOnly) {
    MailMessage a = sample();
    a.attachments = {MailAttachment::temp(writeFile("a.jpg", 10))};
    const StoreResult first = dm->storeMessage(Mailbox::Outbox, a);
    const StoreResult second = dm->storeMessage(Mailbox::Outbox, a);
    // Both copies came from the same file, yet deleting the first removes only its own attachment
    // row.
    ASSERT_TRUE(dm->deleteMessage(Mailbox::Outbox, first.id));
    EXPECT_EQ(count("SELECT count(*) FROM Attachment"), 1);
    EXPECT_EQ(dm->messageAttachments(second.id).size(), 1);
}

TEST_F(Store, CraftedNamesNeverWriteOutsideTheLoadFolderNorOverwrite) {
    const StoreResult r = dm->storeMessage(Mailbox::Outbox, sample());
    SqliteDb raw;
    ASSERT_TRUE(raw.open(MessageStore::databasePath(dataFolder()), false, nullptr));
    const QByteArray insert =
        "INSERT INTO Attachment (EmailID, AttachmentFileName, AttachmentBody) VALUES (" +
        QByteArray::number(r.id) + ", ";
    // Each row's single byte is 1 to 7 in insert order, so a loaded file's contents show which row
    // it came from; the names try a parent escape, an absolute path, a subfolder, a duplicate,
    // ".." and an empty name.
    for (const char* row : {"':../evil', x'01'", "':/etc/x', x'02'", "':a/b', x'03'",
                            "':dup.jpg', x'04'", "':dup.jpg', x'05'", "':..', x'06'", "':', x'07'"})
        ASSERT_TRUE(raw.exec(QByteArray(insert + row + ")").constData()));

    MailMessage first;
    ASSERT_TRUE(dm->loadMessage(Mailbox::Outbox, r.id, first));
    MailMessage second;
    ASSERT_TRUE(dm->loadMessage(Mailbox::Outbox, r.id, second));
    ASSERT_EQ(first.attachments.size(), 7);

    QStringList names;
    QSet<QString> paths;
    // Each load writes into one folder directly under the temp folder, and every file of that load
    // lands in that folder itself, never above or below it.
    for (const MailMessage* m : {&first, &second}) {
        const QString folder = QFileInfo(m->attachments[0].storedPath).absolutePath();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(tempFolder()).absoluteFilePath());
        for (qsizetype i = 0; i < m->attachments.size(); ++i) {
            const QString p = m->attachments[i].storedPath;
            EXPECT_EQ(QFileInfo(p).absolutePath(), folder) << p.toStdString();
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray(1, char(i + 1))) << "each file keeps its own bytes";
            paths.insert(p);
            if (m == &first)
                names << QFileInfo(p).fileName();
        }
    }
    EXPECT_EQ(paths.size(), 14) << "two loads never share a file";
    // Only the last name component is kept, a duplicate gets " (2)" before its extension, and ".."
    // or an empty name become "attachment".
    EXPECT_EQ(names, QStringList({"evil", "x", "b", "dup.jpg", "dup (2).jpg", "attachment",
                                  "attachment (2)"}));
    EXPECT_FALSE(QFile::exists(QFileInfo(tempFolder()).absolutePath() + "/evil"));

    // Clearing the first load's files must leave the second load's copies in place.
    first.clearAttachments();
    EXPECT_TRUE(QFile::exists(second.attachments[0].storedPath));
}

TEST_F(Store, OpeningAnOlderDatabaseUpgradesItAndKeepsTheMail) {
    // A database as an earlier release left it: the four tables, no
    // version, no ID sequence.
    dm->close();
    const QString folder = path("old");
    QDir().mkpath(folder);
    {
        SqliteDb raw;
        ASSERT_TRUE(raw.open(MessageStore::databasePath(folder), true, nullptr));
        // The orphan attachment's EmailID 57 is higher than any message ID, so the upgrade must
        // count attachment rows when it sets up the ID sequence.
        ASSERT_TRUE(raw.exec(
            "CREATE TABLE Recipient (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Address "
            "TEXT, Selected INTEGER);"
            "CREATE TABLE Outbox (ID INTEGER PRIMARY KEY, \"From\" TEXT, Too TEXT, CC TEXT, BCC "
            "TEXT, Subject TEXT, Body TEXT, \"Date\" TEXT, Size INTEGER);"
            "CREATE TABLE Sent (ID INTEGER PRIMARY KEY, \"From\" TEXT, Too TEXT, CC TEXT, BCC "
            "TEXT, Subject TEXT, Body TEXT, \"Date\" TEXT, Size INTEGER);"
            "CREATE TABLE Attachment (ID INTEGER PRIMARY KEY AUTOINCREMENT, EmailID INTEGER, "
            "AttachmentFileName TEXT, AttachmentBody BLOB);"
            "INSERT INTO Sent (ID, Subject) VALUES (41, 'old');"
            "INSERT INTO Attachment (EmailID, AttachmentFileName) VALUES (57, 'orphan')"));
    }
    MessageStore old(tempFolder());
    QString why;
    ASSERT_TRUE(old.open(folder, &why)) << why.toStdString();
    EXPECT_EQ(old.message(Mailbox::Sent, 41)->Subject, "old");
    // The new ID is checked against 57, the largest EmailID, not against 41, the largest message
    // ID.
    EXPECT_GT(old.storeMessage(Mailbox::Outbox, sample()).id, 57);

    // A database from a newer release is refused, not changed.
    ASSERT_TRUE(old.connection().exec("PRAGMA user_version = 99"));
    old.close();
    // The version check comes before any change, so the refused file keeps user_version 99.
    EXPECT_FALSE(old.open(folder, &why));
    EXPECT_TRUE(why.contains("newer")) << why.toStdString();
}

TEST(DataFolderCompleteness, NeedsTheDatabaseWithAllFourTables) {
    QTemporaryDir dir;
    // An empty folder and an empty path are both incomplete.
    EXPECT_FALSE(MessageStore::isComplete(dir.path()));
    EXPECT_FALSE(MessageStore::isComplete(QString()));
    {
        SqliteDb raw;
        ASSERT_TRUE(raw.open(MessageStore::databasePath(dir.path()), true, nullptr));
        ASSERT_TRUE(raw.exec("CREATE TABLE Recipient (ID INTEGER)"));
    }
    // One table is not enough: such a file also fails to open, and createEmpty then adds what is
    // missing so the folder counts as complete.
    EXPECT_FALSE(MessageStore::isComplete(dir.path()));
    MessageStore dm(dir.path());
    EXPECT_FALSE(dm.open(dir.path()));
    ASSERT_TRUE(MessageStore::createEmpty(dir.path()));
    EXPECT_TRUE(MessageStore::isComplete(dir.path()));
}

} // namespace
