/*
 * Tests two static helpers of BrowserProcess without a browser running. devToolsPort finds the
 * DevTools port from a command line, a config folder and the process start time. candidatePages
 * picks the DevTools targets that a window title fits. Each port case writes a DevToolsActivePort
 * file naming 41234 into a profile folder and into the config's chromium folder, and substitutes
 * %P in its arguments. It may join the arguments and split them again as /proc shows them, then
 * compares the port returned.
 */
#include "platform/BrowserProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct PortCase {
    const char* name;
    QStringList arguments; // "%P" stands for a profile folder holding DevToolsActivePort 41234
    int expected;
    // As Chromium shows them in /proc: one string, joined by spaces.
    bool joined = false;
    // When the browser started, against when the file was written: unknown,
    // before it or after it.
    enum { Unknown, Before, After } started = Unknown;
};

class DevToolsPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(DevToolsPort, ComesFromTheCommandLineOrTheProfile) {
    // The temporary folder and everything written into it are removed when the test ends.
    QTemporaryDir config;
    // With a space, which a joined command line does not tell from the
    // one before the next argument.
    const QString profile = config.path() + QStringLiteral("/my profile");
    // Writing to both folders lets the default-profile cases, which give no --user-data-dir, find
    // the file too.
    for (const QString& folder :
         QStringList{profile, config.path() + QStringLiteral("/chromium")}) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/DevToolsActivePort"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A port line followed by a path line.
        file.write("41234\n/devtools/browser/0f1e\n");
    }
    const PortCase& c = GetParam();
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(QStringLiteral("%P"), profile);
    if (c.joined) {
        // Splitting has to get back the profile path with its space intact for the profile cases
        // to find the file.
        arguments = BrowserProcess::splitCommandLine(arguments.join(' ').toUtf8());
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Unknown becomes a null time; Before puts the start 60 s before the file was written and
    // After 60 s after, which decides whether a file found without the option counts.
    const QDateTime started = c.started == PortCase::Unknown  ? QDateTime()
                              : c.started == PortCase::Before ? now.addSecs(-60)
                                                              : now.addSecs(60);
    EXPECT_EQ(BrowserProcess::devToolsPort(arguments, config.path(), started), c.expected);
}

// Passed as the first argument, in the place of the program path.
const QString Chromium = QStringLiteral("/usr/lib/chromium/chromium");

INSTANTIATE_TEST_SUITE_P(
    Browsers, DevToolsPort,
    ::testing::Values(
        PortCase{"NoPort", {Chromium, QStringLiteral("--user-data-dir=%P")}, 0},
        PortCase{"FixedPort", {Chromium, QStringLiteral("--remote-debugging-port=9222")}, 9222},
        PortCase{"ChosenPortInTheProfile",
                 {Chromium, QStringLiteral("--remote-debugging-port=0"),
                  QStringLiteral("--user-data-dir=%P")},
                 41234},
        PortCase{"ChosenPortInTheDefaultProfile",
                 {Chromium, QStringLiteral("--remote-debugging-port=0")},
                 41234},
        PortCase{"ChosenPortButNoFile",
                 {Chromium, QStringLiteral("--remote-debugging-port=0"),
                  QStringLiteral("--user-data-dir=/nonexistent")},
                 0},
        PortCase{"NotANumber", {Chromium, QStringLiteral("--remote-debugging-port=x")}, 0},
        PortCase{"FixedPortJoinedBeforeAnAddress",
                 {Chromium, QStringLiteral("--no-first-run"),
                  QStringLiteral("--remote-debugging-port=9333"),
                  QStringLiteral("file:///tmp/a.html")},
                 9333,
                 true},
        PortCase{"ChosenPortJoinedProfileBeforeAnAddress",
                 {Chromium, QStringLiteral("--remote-debugging-port=0"),
                  QStringLiteral("--user-data-dir=%P"), QStringLiteral("about:blank")},
                 41234,
                 true},
        PortCase{"NoOptionButWrittenInThisRun",
                 {Chromium, QStringLiteral("--user-data-dir=%P")},
                 41234,
                 false,
                 PortCase::Before},
        PortCase{"NoOptionAndLeftFromAnEarlierRun",
                 {Chromium, QStringLiteral("--user-data-dir=%P")},
                 0,
                 false,
                 PortCase::After},
        PortCase{"NoOptionInTheDefaultProfile", {Chromium}, 41234, true, PortCase::Before}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a DevTools target entry with the given type, title and id and a fixed url.
QJsonObject target(const char* type, const char* title, const char* id) {
    return {{QStringLiteral("type"), QLatin1String(type)},
            {QStringLiteral("title"), QLatin1String(title)},
            {QStringLiteral("id"), QLatin1String(id)},
            {QStringLiteral("url"), QStringLiteral("file:///x.html")}};
}

// Only c and e remain, in input order: b is dropped for its type, and d is dropped although "News"
// begins the window title.
TEST(CandidatePages, OnlyPagesWhoseTitleTheWindowShows) {
    const QJsonArray targets{target("page", "Other", "a"),
                             target("browser_ui", "News - Today", "b"),
                             target("page", "News - Today", "c"), target("page", "News", "d"),
                             target("page", "News - Today", "e")};
    QStringList ids;
    for (const QJsonObject& page :
         BrowserProcess::candidatePages(targets, QStringLiteral("News - Today - Chromium")))
        ids << page.value(QStringLiteral("id")).toString();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("c"), QStringLiteral("e")}));
}

} // namespace
