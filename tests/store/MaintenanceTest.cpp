/*
 * Exercises the maintenance actions on a store: repair with its per-table report, emptying the
 * mailboxes, compacting, and the data-folder change. Each test builds its state through the store
 * or a raw SQLite handle, damages or re-versions the file while the store is closed, reopens it,
 * and then checks both the report text and the rows that remain. Actions that talk to the user go
 * through a scripted prompter. Its answers are queued before each call, and the texts it showed
 * are read back afterwards.
 */
#include "ScriptedPrompter.h"
#include "StoreFixture.h"
#include "store/DataFolder.h"
#include "store/DatabaseMaintenance.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

using Maintenance = StoreFixture;

// Subject and body run to a few hundred characters each, so thirty such rows need several leaf
// pages in one mailbox table, which the damage test relies on when it picks the second one.
MailMessage message(int n) {
    MailMessage m;
    m.From = {"Me", "me@bc.de"};
    m.Recipients = {{"", QStringLiteral("to%1@bc.de").arg(n)}};
    m.Subject = QStringLiteral("Message %1 ").arg(n) + QString(300, QLatin1Char('s'));
    m.Body = {QString(200, QLatin1Char('b'))};
    return m;
}

TEST_F(Maintenance, RepairOfHealthyTablesPassesFourTimes) {
    ScriptedPrompter prompter;
    DatabaseMaintenance::repairAndReport(*dm, prompter);
    ASSERT_EQ(prompter.texts().size(), 1);
    // The whole report is one prompter text; each table gets a line ended by a bare carriage
    // return, the last line included.
    EXPECT_EQ(prompter.texts()[0], "\"Recipient\" table: repair passed\r"
                                   "\"Sent\" table: repair passed\r"
                                   "\"Outbox\" table: repair passed\r"
                                   "\"Attachment\" table: repair passed\r");
    EXPECT_TRUE(dm->isOpen());
}

TEST_F(Maintenance, RepairOfDamagedPagesRebuildsThatTableAndKeepsTheOthers) {
    ASSERT_TRUE(addContactRow("Ann", "ann@bc.de"));
    QList<qint64> outbox;
    // Even i goes to Sent and odd i to Outbox, so each mailbox holds thirty messages, and each
    // message brings one 50-byte attachment: sixty attachment rows in all.
    for (int i = 0; i < 60; ++i) {
        MailMessage m = message(i);
        m.attachments = {MailAttachment::temp(writeFile("a.jpg", 50))};
        outbox << dm->storeMessage(i % 2 ? Mailbox::Outbox : Mailbox::Sent, m).id;
    }
    // A leaf page of Sent, overwritten by hand in the closed file.
    qint64 page = 0;
    {
        // dbstat lists the file's pages with the table each belongs to; OFFSET 1 takes Sent's
        // second leaf page, so its first leaf page stays readable.
        SqliteStatement st(dm->connection().handle(),
                           "SELECT pageno FROM dbstat WHERE name = 'Sent' AND pagetype = 'leaf' "
                           "ORDER BY pageno LIMIT 1 OFFSET 1");
        ASSERT_EQ(st.step(), SQLITE_ROW);
        page = st.int64(0);
    }
    // Closed so that the raw write below goes to the file with no open connection on it.
    dm->close();
    {
        QFile file(MessageStore::databasePath(dataFolder()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages are numbered from 1 and taken as 4096 bytes; for page 5 the page starts at 16384
        // and the write begins at 16392, then 4000 bytes cover most of that page.
        ASSERT_TRUE(file.seek((page - 1) * 4096 + 8));
        file.write(QByteArray(4000, '\xA5'));
    }
    ASSERT_TRUE(dm->open(dataFolder()));

    // repair is called directly, not repairAndReport, so the report object can be checked:
    // generalFailure stays false when only one table fails.
    const DatabaseMaintenance::RepairReport report = DatabaseMaintenance::repair(*dm);
    EXPECT_FALSE(report.generalFailure);
    EXPECT_EQ(report.text(), "\"Recipient\" table: repair passed\r"
                             "\"Sent\" table: repair failed\r"
                             "\"Outbox\" table: repair passed\r"
                             "\"Attachment\" table: repair passed\r");
    ASSERT_TRUE(dm->isOpen());
    EXPECT_EQ(contactRows(), 1);
    // Outbox rows live on other pages, so all thirty survive; Sent keeps only part of its rows,
    // while all sixty attachment rows remain, including those of Sent messages that were lost.
    EXPECT_EQ(dm->messageCount(Mailbox::Outbox), 30);
    EXPECT_GT(dm->messageCount(Mailbox::Sent), 0) << "the readable rows are kept";
    EXPECT_LT(dm->messageCount(Mailbox::Sent), 30);
    EXPECT_EQ(count("SELECT count(*) FROM Attachment"), 60);
    // The damaged file is kept beside the rebuilt one under a ".damaged" suffix.
    EXPECT_TRUE(QFile::exists(MessageStore::databasePath(dataFolder()) + ".damaged"));

    // The rebuilt file is whole, and no old ID is handed out again.
    const DatabaseMaintenance::RepairReport again = DatabaseMaintenance::repair(*dm);
    EXPECT_EQ(again.passed, (std::array<bool, 4>{true, true, true, true}));
    // outbox.last() is the ID of the last message stored before the damage, which went to Outbox;
    // the rebuild must not let a new ID fall back to or below it.
    EXPECT_GT(dm->storeMessage(Mailbox::Outbox, message(99)).id, outbox.last());
}

TEST_F(Maintenance, RepairOfAFileThatIsNoDatabaseNeverCrashes) {
    dm->close();
    {
        QFile file(MessageStore::databasePath(dataFolder()));
        // Truncating and writing 8192 'z' bytes leaves a file that is no SQLite database at all;
        // removing the write-ahead log below leaves nothing to recover from.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'z'));
    }
    QFile::remove(MessageStore::databasePath(dataFolder()) + "-wal");
    // The store stays closed from above and is only pointed at the folder, so repair gets a file
    // that cannot be opened.
    dm->setFolder(dataFolder());
    const auto report = DatabaseMaintenance::repair(*dm);
    // A value-initialised array holds four false entries: every table is reported as failed.
    EXPECT_EQ(report.passed, (std::array<bool, 4>{}));
}

TEST_F(Maintenance, EmptyKeepsTheContactsAndRemovesEveryMessage) {
    ASSERT_TRUE(addContactRow("Ann", "ann@bc.de"));
    MailMessage m = message(1);
    m.attachments = {MailAttachment::temp(writeFile("a.jpg", 50))};
    // The same message is stored into both mailboxes, giving two messages and two attachment rows.
    dm->storeMessage(Mailbox::Outbox, m);
    dm->storeMessage(Mailbox::Sent, m);

    ScriptedPrompter prompter;
    // Answering No must leave both messages in place.
    prompter.answer(Prompter::Answer::No);
    DatabaseMaintenance::confirmAndEmptyMailboxes(*dm, prompter);
    EXPECT_EQ(dm->messageCount(Mailbox::Outbox), 1) << "No empties nothing";

    prompter.answer(Prompter::Answer::Yes);
    DatabaseMaintenance::confirmAndEmptyMailboxes(*dm, prompter);
    EXPECT_EQ(prompter.texts().last(), "Clear operation terminated successfully!");
    EXPECT_EQ(dm->messageCount(Mailbox::Outbox) + dm->messageCount(Mailbox::Sent), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Attachment"), 0);
    EXPECT_EQ(contactRows(), 1);

    // Compacting runs on the now empty mailboxes with the same prompter, so its success text is
    // the last one shown.
    DatabaseMaintenance::compactAndReport(*dm, prompter);
    EXPECT_EQ(prompter.texts().last(), "Compact operation terminated successfully!");
}

// A newer program's database is not ours to rebuild, shrink or empty: each
// action says why and leaves the file as it was.
TEST_F(Maintenance, ANewerDatabaseIsRefusedByEveryActionWithItsCause) {
    const QString database = MessageStore::databasePath(dataFolder());
    // Sets SQLite's user_version header field; at 99 the store treats the file as written by a
    // newer program, so the open below fails.
    ASSERT_TRUE(dm->connection().exec("PRAGMA user_version = 99"));
    dm->close();
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are kept to prove at the end that none of the three actions changed the file.
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_FALSE(dm->open(dataFolder()));
    const QString cause = "Unable to open the database \"" + database +
                          "\": the database was written by a newer Pictavo (version 99).";

    ScriptedPrompter prompter;
    DatabaseMaintenance::repairAndReport(*dm, prompter);
    DatabaseMaintenance::compactAndReport(*dm, prompter);
    prompter.answer(Prompter::Answer::Yes);
    DatabaseMaintenance::confirmAndEmptyMailboxes(*dm, prompter);
    // The third text is the question shown before emptying, compared with itself since only the
    // failure texts matter; each failure is the action's heading, a carriage return, then the open
    // error.
    EXPECT_EQ(
        prompter.texts(),
        QStringList({"Database Repair failed!\r" + cause, "Compact operation failed!\r" + cause,
                     prompter.texts().value(2), "Clear operation failed!\r" + cause}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(QFile::exists(database + ".damaged"));
}

// The data-folder change of the preferences' OK.
class FolderChange : public StoreFixture {
protected:
    // Adds one contact and records the data folder in settings, so each test can see whether
    // stored() moves.
    void SetUp() override {
        StoreFixture::SetUp();
        ASSERT_TRUE(addContactRow("Ann", "ann@bc.de"));
        DataFolder::storePath(settings, dataFolder());
    }
    // Runs the same change the preferences' OK uses, with this fixture's prompter and settings;
    // true when the store ends up on the requested folder.
    bool change(const QString& folder) {
        return DataFolder::changeDataFolder(*dm, folder, prompter, settings);
    }
    QString stored() { return DataFolder::storedPath(settings); }

    QSettings settings{path("settings.ini"), QSettings::IniFormat};
    ScriptedPrompter prompter;
};

TEST_F(FolderChange, TheSameFolderWithOrWithoutATrailingSeparatorChangesNothing) {
    // One or two trailing separators still name the current folder, so none of the three asks
    // anything or reopens elsewhere.
    for (const QString& same : QStringList{dataFolder(), dataFolder() + "/", dataFolder() + "//"}) {
        EXPECT_TRUE(change(same));
        EXPECT_EQ(dm->folder(), dataFolder());
        EXPECT_TRUE(dm->isOpen());
    }
    EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(FolderChange, AMissingFolderIsReportedAndTheOldOneStays) {
    // Letter case counts: on this file system "DATA" is another folder.
    const QString upper = path("DATA");
    for (const QString& missing : QStringList{path("nowhere"), upper}) {
        EXPECT_FALSE(change(missing));
        // The failure heading and the cause are joined by a carriage return, with the folder shown
        // as it was given.
        EXPECT_EQ(prompter.texts().last(),
                  "Data folder change failed!\rThe data folder " + missing + " not exists!");
        EXPECT_EQ(dm->folder(), dataFolder());
        EXPECT_TRUE(dm->isOpen());
        EXPECT_EQ(stored(), dataFolder());
    }
}

TEST_F(FolderChange, AnEmptyFolderGetsACopyOnYesAndNothingOnNo) {
    const QString fresh = path("fresh");
    QDir().mkpath(fresh);

    // An empty folder leads to a copy question; No fails with the bare heading and creates no
    // database there.
    prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(change(fresh));
    EXPECT_EQ(prompter.texts().last(), "Data folder change failed!");
    EXPECT_EQ(dm->folder(), dataFolder());
    EXPECT_EQ(stored(), dataFolder());
    EXPECT_FALSE(QFile::exists(MessageStore::databasePath(fresh)));

    prompter.answer(Prompter::Answer::Yes);
    EXPECT_TRUE(change(fresh));
    EXPECT_EQ(dm->folder(), fresh);
    EXPECT_TRUE(dm->isOpen());
    EXPECT_EQ(stored(), fresh);
    ASSERT_EQ(contactRows(), 1) << "the copy carries the address book";
    // texts()[0] and [1] are the question and the failure of the No round, so [2] is the question
    // of this Yes round.
    EXPECT_TRUE(prompter.texts()[2].startsWith("Unable to open some data files.\r\rDo you want"));

    // A folder that already holds a database is simply taken.
    EXPECT_TRUE(change(dataFolder()));
    EXPECT_EQ(dm->folder(), dataFolder());
    // Every queued answer was used, so taking the old folder back asked nothing.
    EXPECT_TRUE(prompter.scriptUsedUp());
}

TEST_F(FolderChange, AFolderWithANewerDatabaseIsRefusedAndNotOverwritten) {
    const QString newer = path("newer");
    // createEmpty builds a complete database, then a raw handle raises its user_version to 7; the
    // change must refuse it rather than copy over it.
    ASSERT_TRUE(MessageStore::createEmpty(newer));
    {
        SqliteDb raw;
        ASSERT_TRUE(raw.open(MessageStore::databasePath(newer), false, nullptr));
        ASSERT_TRUE(raw.exec("PRAGMA user_version = 7"));
    }
    EXPECT_FALSE(change(newer));
    // Exactly one text is shown: no copy question is asked for a newer database.
    EXPECT_EQ(prompter.texts(),
              QStringList{"Data folder change failed!\rUnable to open the database \"" +
                          MessageStore::databasePath(newer) +
                          "\": the database was written by a newer Pictavo (version 7)."});
    EXPECT_EQ(dm->folder(), dataFolder());
    EXPECT_TRUE(dm->isOpen());
    EXPECT_EQ(stored(), dataFolder());
}

TEST_F(FolderChange, WhenNeitherFolderOpensAnEmptyDatabaseIsOffered) {
    const QString fresh = path("fresh");
    QDir().mkpath(fresh);
    dm->setFolder(path("gone")); // the old folder is gone too
    // With neither folder opening, the prompter offers an empty database; No leaves the store
    // closed.
    prompter.answer(Prompter::Answer::No);
    EXPECT_FALSE(change(fresh));
    EXPECT_EQ(prompter.texts()[0], "Unable to open some data files.");
    EXPECT_FALSE(dm->isOpen());
    EXPECT_EQ(stored(), path("gone"));

    prompter.answer(Prompter::Answer::Yes);
    EXPECT_TRUE(change(fresh));
    EXPECT_TRUE(dm->isOpen());
    EXPECT_EQ(stored(), fresh);
    // The new database is empty, so unlike the copy case the address book does not come along.
    EXPECT_EQ(contactRows(), 0);
}

} // namespace
