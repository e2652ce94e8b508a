/*
 * Tests DataFolder::openAtStartup with a closed store, a settings file of its own and
 * XDG_DATA_HOME pointed into the temporary root. The fixture's start() passes hooks that record
 * the startup-prompt flag and, when asked to choose a folder, switch to `choice` unless it is
 * empty. The tests then check the result, the questions shown, the stored path, whether the store
 * is open and the file modes. Parameterised suites cover the modes of the folder and database
 * files, the three questions that end the run on Cancel, and each cause named when the database
 * cannot be opened, with the file compared byte for byte afterwards.
 */
#include "ScriptedPrompter.h"
#include "StoreFixture.h"
#include "store/DataFolder.h"
#include "store/MessageStore.h"

#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// openAtStartup against a settings file of its own; the user's data
// folder is the test's XDG_DATA_HOME.
class Startup : public StoreFixture {
protected:
    // The base fixture opens the store; closing it leaves the opening to openAtStartup.
    // XDG_DATA_HOME is set after the base SetUp so only the default data location moves into the
    // temporary root.
    void SetUp() override {
        StoreFixture::SetUp();
        dm->close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("xdg")));
    }
    // Runs one start-up with hooks that only record or act on the test's fields; the prompter
    // answers every question.
    DataFolder::StartupResult start() {
        DataFolder::StartupHooks hooks;
        // The flag follows every call, so after start-up it shows whether the prompt was lowered
        // again.
        hooks.setStartupPrompt = [this](bool on) { prompt = on; };
        hooks.chooseFolder = [this] {
            // Snapshot of the flag at the moment a folder is chosen, proving the prompt is raised
            // while choosing.
            promptWhileChoosing = prompt;
            // An empty choice acts like a user cancelling the folder dialog: nothing changes and
            // start-up must ask again.
            if (!choice.isEmpty())
                DataFolder::changeDataFolder(*dm, choice, prompter, settings);
        };
        return DataFolder::openAtStartup(*dm, settings, prompter, hooks);
    }

    QSettings settings{path("settings.ini"), QSettings::IniFormat};
    ScriptedPrompter prompter;
    // Set only through the setStartupPrompt hook; false before start().
    bool prompt = false;
    bool promptWhileChoosing = false;
    QString choice;
};

// With no stored path, the default folder under XDG_DATA_HOME is created, opened and stored
// without any question.
TEST_F(Startup, TheFirstStartCreatesTheDatabaseWithoutAQuestion) {
    EXPECT_EQ(start(), DataFolder::StartupResult::Opened);
    EXPECT_TRUE(prompter.asked().empty());
    const QString expected = path("xdg") + "/Pictavo";
    EXPECT_EQ(DataFolder::storedPath(settings), expected);
    EXPECT_TRUE(dm->isOpen());
    EXPECT_EQ(dm->folder(), expected);
}

// The modes of the data folder and of every database file in it: the
// user's mail and address book are no other local user's business.
struct ModesCase {
    // Becomes the generated test name through the suite's name lambda.
    const char* label;
    bool earlierWideDatabase; // a database (and folder) left 0644 (0755) before
};

class StartupModes : public Startup, public testing::WithParamInterface<ModesCase> {
protected:
    // Only the permission bits are returned, so 0600 compares directly; -1 when stat fails, so a
    // missing file can never pass.
    static int modeOf(const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
};

TEST_P(StartupModes, TheFolderIsPrivateAndTheDatabaseFilesTheUsersAlone) {
    const QString folder = path("xdg") + "/Pictavo";
    // The older case creates the database first and widens the folder to 0755 and the file to
    // 0644, so start-up has to narrow modes it did not set itself.
    if (GetParam().earlierWideDatabase) {
        ASSERT_TRUE(MessageStore::createEmpty(folder));
        DataFolder::storePath(settings, folder);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(MessageStore::databasePath(folder)).constData(), 0644);
    }
    ASSERT_EQ(start(), DataFolder::StartupResult::Opened);
    ASSERT_TRUE(dm->isOpen());
    // The folder must be 0700 in both cases, after a first start and after the widening.
    EXPECT_EQ(modeOf(folder), 0700);
    const QString db = MessageStore::databasePath(folder);
    // Without the -wal file the loop would read -1 for it and -shm, so WAL mode is asserted first.
    ASSERT_TRUE(QFile::exists(db + "-wal")) << "the open store is in WAL mode";
    for (const QString& file : QStringList{db, db + "-wal", db + "-shm"})
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
}

// Each case's label names its generated test.
INSTANTIATE_TEST_SUITE_P(Starts, StartupModes,
                         testing::Values(ModesCase{"FirstStart", false},
                                         ModesCase{"OverAnOlderReadableDatabase", true}),
                         [](const testing::TestParamInfo<ModesCase>& info) {
                             return info.param.label;
                         });

struct Question {
    const char* label;
    const char* dataPath; // relative to the fixture's root; "-" for empty
    const char* firstWords;
};

class StartupQuestion : public Startup, public testing::WithParamInterface<Question> {};

// The "empty" folder exists without a database; "deleted" is never created, so it stands for a
// folder that has since gone.
TEST_P(StartupQuestion, AsksAndCancelEndsTheRun) {
    QDir().mkpath(path("empty"));
    const QString stored = QString::fromLatin1(GetParam().dataPath);
    // A "-" data path stores an empty path; every other value is made absolute under the root.
    DataFolder::storePath(settings, stored == "-" ? QString() : path(stored));
    prompter.answer(Prompter::Answer::Cancel);
    EXPECT_EQ(start(), DataFolder::StartupResult::Cancelled);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].startsWith(GetParam().firstWords))
        << prompter.texts()[0].toStdString();
    // Cancelling the question must still lower the start-up prompt it raised.
    EXPECT_FALSE(prompt) << "the flag is down again";
    EXPECT_FALSE(dm->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Situations, StartupQuestion,
    testing::Values(Question{"FolderWithoutTheDatabase", "empty",
                             "One or more data files not found in folder \""},
                    Question{"FolderDeletedAfterTheFirstStart", "deleted",
                             "Data folder not found. Do you want to select a new one?"},
                    Question{"EmptyDataPath", "-", "Data folder is not selected."}),
    [](const testing::TestParamInfo<Question>& info) { return info.param.label; });

// The stored folder does not exist and choice stays empty, so the chooser changes nothing.
TEST_F(Startup, AChoiceThatChangesNothingAsksAgain) {
    DataFolder::storePath(settings, path("deleted"));
    prompter.answer(Prompter::Answer::Yes);    // OK: the choice is then cancelled
    prompter.answer(Prompter::Answer::Cancel); // asked again: exit
    EXPECT_EQ(start(), DataFolder::StartupResult::Cancelled);
    // Two questions: the first answered OK, then the same situation again after the empty choice,
    // answered Cancel.
    EXPECT_EQ(prompter.texts().size(), 2);
    EXPECT_TRUE(promptWhileChoosing);
}

// Choosing the existing data folder calls changeDataFolder from inside the hook, which opens and
// stores it.
TEST_F(Startup, ChoosingAFolderWithTheDatabaseOpensIt) {
    DataFolder::storePath(settings, path("deleted"));
    choice = dataFolder();
    prompter.answer(Prompter::Answer::Yes); // OK on "Data folder not found."
    EXPECT_EQ(start(), DataFolder::StartupResult::Opened);
    EXPECT_TRUE(promptWhileChoosing);
    // Once a folder is chosen and opened, the prompt is down again.
    EXPECT_FALSE(prompt);
    EXPECT_TRUE(dm->isOpen());
    EXPECT_EQ(dm->folder(), dataFolder());
    EXPECT_EQ(DataFolder::storedPath(settings), dataFolder());
}

// A database that opens but fails its first statements is still repaired,
// and the message says what failed.
TEST_F(Startup, ADamagedDatabaseIsRepairedWithItsCauseShown) {
    {
        // A second connection, closed at the end of the block, so start-up meets the file with no
        // other handle open.
        SqliteDb raw;
        ASSERT_TRUE(raw.open(MessageStore::databasePath(dataFolder()), false, nullptr));
        // With writable_schema on, Sent's stored CREATE statement is cut short, so the file still
        // opens but parsing its schema fails with a "malformed" error.
        ASSERT_TRUE(raw.exec("PRAGMA writable_schema = ON; "
                             "UPDATE sqlite_master SET sql = 'CREATE TABLE Sent (' "
                             "WHERE name = 'Sent'"));
    }
    DataFolder::storePath(settings, dataFolder());
    EXPECT_EQ(start(), DataFolder::StartupResult::Opened);
    // Two texts: the repair notice naming the cause comes first.
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_TRUE(prompter.texts()[0].startsWith("Unable to open some data files.\r"));
    EXPECT_TRUE(prompter.texts()[0].contains("malformed")) << prompter.texts()[0].toStdString();
    EXPECT_TRUE(prompter.texts()[0].endsWith("\rPictavo will try to repair them."));
}

// What start-up finds wrong with the database, named with the file; the
// file is never touched, only another folder or the exit is offered.
struct Cause {
    const char* label;
    // Damages the database file in place; each case passes a lambda.
    void (*spoil)(const QString& database);
    const char* cause;
    bool needsUser = false; // root reads every file: nothing to show then
};

// An ASSERT here returns only from this helper, but its failure still fails the calling test.
void execute(const QString& database, const char* sql) {
    SqliteDb raw;
    ASSERT_TRUE(raw.open(database, false, nullptr));
    ASSERT_TRUE(raw.exec(sql));
}

// The -wal and -shm files are removed first so the written bytes are all there is to the database;
// Truncate drops the old content.
void overwrite(const QString& database, const QByteArray& bytes) {
    QFile::remove(database + "-wal");
    QFile::remove(database + "-shm");
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class StartupCause : public Startup, public testing::WithParamInterface<Cause> {};

// Checks the exact message for each cause, that Cancel ends the run, and that start-up left the
// file's bytes unchanged.
TEST_P(StartupCause, IsNamedWithTheFileAndTheFileStaysAsItWas) {
    if (GetParam().needsUser && geteuid() == 0)
        GTEST_SKIP() << "root may read and write any file";
    const QString database = MessageStore::databasePath(dataFolder());
    // Returns an empty array when the file cannot be opened, which is what the NoPermission case
    // gives.
    const auto bytes = [&database] {
        QFile file(database);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Taken before spoiling, for the case whose spoilt file cannot be read back.
    const QByteArray unspoilt = bytes();
    GetParam().spoil(database);
    // Any journal files left by spoiling are removed, so only the main file takes part.
    QFile::remove(database + "-wal");
    QFile::remove(database + "-shm");
    // A file without permissions is compared with what it held before.
    const QByteArray before = bytes().isEmpty() ? unspoilt : bytes();
    // The spoilt folder is the stored one, so start-up goes straight to opening it.
    DataFolder::storePath(settings, dataFolder());
    prompter.answer(Prompter::Answer::Cancel);

    EXPECT_EQ(start(), DataFolder::StartupResult::Cancelled);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts()[0],
              QStringLiteral("Unable to open the database \"%1\": %2.\r\nPress \"OK\" to select a "
                             "new data folder or \"Cancel\" to exit Pictavo.")
                  .arg(database, QString::fromUtf8(GetParam().cause)));
    // Owner read and write are restored so the file can be read for the comparison in the
    // NoPermission case.
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
    // Start-up may only report the cause; the file must hold what it held after spoiling.
    EXPECT_EQ(bytes(), before);
}

// One case per cause, each with its damage and the exact wording expected after the file path.
INSTANTIATE_TEST_SUITE_P(
    Causes, StartupCause,
    testing::Values(
        Cause{"Newer", [](const QString& db) { execute(db, "PRAGMA user_version = 99"); },
              "the database was written by a newer Pictavo (version 99)"},
        Cause{"NotADatabase",
              [](const QString& db) {
                  // 8192 bytes from a fixed formula rather than a zero fill, so the header cannot
                  // be read as a database.
                  QByteArray noise(8192, '\0');
                  for (qsizetype i = 0; i < noise.size(); ++i)
                      noise[i] = char((i * 7919 + 13) % 251);
                  // Written over the database, with its journal files removed.
                  overwrite(db, noise);
              },
              "the file is not a database"},
        Cause{"NoPermission",
              [](const QString& db) { QFile::setPermissions(db, QFile::Permissions()); },
              "no permission to read and write the file", true},
        Cause{"MissingTables",
              [](const QString& db) { execute(db, "DROP TABLE Sent; DROP TABLE Outbox"); },
              "the tables \"Sent\", \"Outbox\" are missing"}),
    [](const testing::TestParamInfo<Cause>& info) { return info.param.label; });

// Another program holding the write lock of a database in the classic
// journal mode: the store waits a moment, then names the lock.
TEST_F(Startup, ALockedDatabaseIsNamed) {
    // Another connection holds the write lock for the whole test, so opening cannot finish.
    const QString database = MessageStore::databasePath(dataFolder());
    // In WAL mode a writer does not block readers, so the test switches the file to the rollback
    // journal first.
    execute(database, "PRAGMA journal_mode = DELETE");
    SqliteDb holder;
    // Kept open until the end of the test, so the lock outlives start().
    ASSERT_TRUE(holder.open(database, false, nullptr));
    // Exclusive locking mode plus an open exclusive transaction with a write keeps the lock held,
    // since the transaction is never committed.
    ASSERT_TRUE(holder.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                            "UPDATE Recipient SET Name = Name"));
    DataFolder::storePath(settings, dataFolder());
    prompter.answer(Prompter::Answer::Cancel);
    // The store waits, then reports the lock, and the answered Cancel ends start-up.
    EXPECT_EQ(start(), DataFolder::StartupResult::Cancelled);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(
        prompter.texts()[0].startsWith("Unable to open the database \"" + database +
                                       "\": the database is locked by another program.\r\n"))
        << prompter.texts()[0].toStdString();
}

} // namespace
