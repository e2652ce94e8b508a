#include "addressbook/BackgroundAddressBook.h"

#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>

namespace {

using namespace std::chrono_literals;

void makeDatabase(const QString& path, const char* sql) {
    QDir().mkpath(QFileInfo(path).path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// Books whose table is a view that never ends.  The reader's query sorts
// the rows, so SQLite gathers them for ever (in a temporary file, unless
// told otherwise) and never hands one over; the last one never even gives
// a row to sort, so only the clock stops it.
const char loopingThunderbird[] =
    "CREATE VIEW properties AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
    "SELECT 'same-card' AS card, 'PrimaryEmail' AS name, n || '@loop.example' AS value FROM r;";
const char loopingEvolution[] =
    "CREATE VIEW folders AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
    "SELECT 'folder_id' AS folder_id FROM r;";
const char silentEvolution[] =
    "CREATE VIEW folders AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
    "SELECT 'folder_id' AS folder_id FROM r WHERE n < 0;";

class BackgroundAddressBookTest : public ::testing::Test {
protected:
    QString path(const char* relative) const { return dir.filePath(QString::fromUtf8(relative)); }
    void writeCard() {
        QDir().mkpath(path("contacts"));
        QFile file(path("contacts/kept.vcf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\nFN:Kept\nEMAIL:kept@example.com\nEND:VCARD\n");
    }

    QTemporaryDir dir;
};

struct Looping {
    const char* label;
    const char* sql;
    bool thunderbird;
    bool byTime; // else SQLite's working memory runs over first
};

class LoopingBook : public BackgroundAddressBookTest,
                    public testing::WithParamInterface<Looping> {};

TEST_P(LoopingBook, IsSkippedWithinTheLimitWhileTheOtherBooksLoad) {
    writeCard();
    const QString book = path(GetParam().thunderbird ? "abook.sqlite" : "contacts.db");
    makeDatabase(book, GetParam().sql);
    AddressBookSources sources{path("contacts"), true, {}, {}};
    (GetParam().thunderbird ? sources.thunderbirdBooks : sources.evolutionBooks) += book;
    // Each case reaches only the limit it is about.
    BookLimits limits;
    limits.time = GetParam().byTime ? 1s : 1h;

    BackgroundAddressBook books(sources, limits);
    ASSERT_TRUE(books.waitUntilLoaded(60s)) << "the read ends by itself";
    EXPECT_EQ(books.notes(),
              QStringList{book + ": " +
                          (GetParam().byTime ? overTimeText(limits) : overMemoryText(limits))});
    EXPECT_TRUE(books.warnings().isEmpty());
    EXPECT_EQ(books.contacts().size(), 1);
    EXPECT_EQ(books.findByAddress(QStringLiteral("kept@example.com"))->name,
              QStringLiteral("Kept"));
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({QStringLiteral("etilqs_*")}).isEmpty())
        << "no temporary file of SQLite's is left to grow";
}

INSTANTIATE_TEST_SUITE_P(
    Books, LoopingBook,
    testing::Values(Looping{"ThunderbirdProperties", loopingThunderbird, true, false},
                    Looping{"EvolutionFolders", loopingEvolution, false, false},
                    Looping{"EvolutionFoldersThatNeverYield", silentEvolution, false, true}),
    [](const testing::TestParamInfo<Looping>& info) { return info.param.label; });

// The program's end must not wait for a book: the worker is interrupted
// however far its limits are.
TEST_F(BackgroundAddressBookTest, EndingInterruptsAReadUnderWay) {
    makeDatabase(path("abook.sqlite"), loopingThunderbird);
    BookLimits limits;
    limits.time = 1h;
    limits.workingBytes = qint64(1) << 40;
    auto books = std::make_unique<BackgroundAddressBook>(
        AddressBookSources{QString(), false, {path("abook.sqlite")}, {}}, limits, 0ms);
    EXPECT_TRUE(books->loading());
    EXPECT_FALSE(books->findByAddress(QStringLiteral("1@loop.example")).has_value())
        << "a lookup does not wait past its bound";
    auto ended = std::async(std::launch::async, [&books] { books.reset(); });
    EXPECT_EQ(ended.wait_for(60s), std::future_status::ready);
}

// Lookups wait for the read; whoever asked to be told is told on its own
// thread through the event loop, and only while it still exists.
TEST_F(BackgroundAddressBookTest, LookupsWaitForTheReadAndWaitersAreTold) {
    writeCard();
    BackgroundAddressBook books({path("contacts"), true, {}, {}});
    QObject picker;
    int told = 0;
    auto gone = std::make_unique<QObject>();
    int toldGone = 0;
    if (books.loading()) {
        books.whenLoaded(&picker, [&] { ++told; });
        books.whenLoaded(gone.get(), [&] { ++toldGone; });
        gone.reset();
    } else {
        ++told; // the read was over already: nothing to wait for
    }
    EXPECT_EQ(books.findByAddress(QStringLiteral("KEPT@example.com"))->name,
              QStringLiteral("Kept"));
    EXPECT_TRUE(waitUntil([&] { return told == 1; }, QStringLiteral("the waiter told")));
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(toldGone, 0);
    books.whenLoaded(&picker, [&] { ++told; });
    EXPECT_EQ(told, 2) << "once read, at once";
}

} // namespace
