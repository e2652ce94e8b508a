/*
 * Checks that a Thunderbird address book whose query never ends neither holds up start-up nor
 * keeps the program alive. Each run writes a profile into a temporary home and starts the real
 * program. In the signal cases it waits until the program has started, then sends SIGTERM or
 * SIGINT. In the third case it lets the program end by itself once it is ready. Every run must
 * then end within the cap.
 */
#include "ProgramUnderTest.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>

namespace {

// A Thunderbird profile whose address book is a view that never ends: read
// on the start-up path, it held the splash for ever.
void writeLoopingProfile(const QString& home) {
    // profiles.ini names a relative profile folder, so the program looks for the address book
    // under the test's own home.
    const QString profile = home + QStringLiteral("/.thunderbird/loop.default");
    QDir().mkpath(profile);
    QFile ini(home + QStringLiteral("/.thunderbird/profiles.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Profile0]\nName=loop\nIsRelative=1\nPath=loop.default\n");
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(profile + QStringLiteral("/abook.sqlite")).constData(), &db),
        SQLITE_OK);
    // The recursive CTE has no limit, so reading every row of the properties view never finishes.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE VIEW properties AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
                           "SELECT n + 1 FROM r) SELECT 'card' AS card, 'PrimaryEmail' AS name, "
                           "n || '@loop.example' AS value FROM r",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

struct Ending {
    const char* label;
    int signal; // 0: the program ends by itself once it is ready
};

class LoopingBookAtStartup : public testing::TestWithParam<Ending> {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
        writeLoopingProfile(home.path());
    }

    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/e2e-XXXXXX")};
    ProgramUnderTest program{home.path()};
};

// Generous caps: the point is that each wait ends, not how soon.
TEST_P(LoopingBookAtStartup, ReachesReadyAndEnds) {
    // The variable must be set before start for the program to see it.
    if (GetParam().signal == 0)
        program.setEnvironment(QStringLiteral("PICTAVO_EXIT_WHEN_READY"), QStringLiteral("1"));
    ASSERT_TRUE(program.start());
    if (GetParam().signal != 0) {
        // Only after the program has started is the signal sent, so it lands while the book may be
        // being read.
        ASSERT_TRUE(program.waitUntilStarted(60000)) << "the book is not on the start-up path";
        program.sendSignal(GetParam().signal);
    }
    // A 60-second cap: the test checks that the program ends at all, not how fast.
    ASSERT_TRUE(program.waitForExit(60000)) << "no reading worker keeps the program alive";
}

INSTANTIATE_TEST_SUITE_P(Endings, LoopingBookAtStartup,
                         testing::Values(Ending{"Terminated", SIGTERM},
                                         Ending{"Interrupted", SIGINT}, Ending{"ExitWhenReady", 0}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             // The label becomes the suffix of the test name.
                             return info.param.label;
                         });

} // namespace
