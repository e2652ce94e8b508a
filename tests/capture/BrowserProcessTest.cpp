#include "platform/BrowserProcess.h"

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
};

class DevToolsPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(DevToolsPort, ComesFromTheCommandLineOrTheProfile) {
    QTemporaryDir config;
    const QString profile = config.path() + QStringLiteral("/profile");
    for (const QString& folder :
         QStringList{profile, config.path() + QStringLiteral("/chromium")}) {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/DevToolsActivePort"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("41234\n/devtools/browser/0f1e\n");
    }
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings(QStringLiteral("%P"), profile);
    EXPECT_EQ(BrowserProcess::devToolsPort(arguments, config.path()), GetParam().expected);
}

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
        PortCase{"NotANumber", {Chromium, QStringLiteral("--remote-debugging-port=x")}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

QJsonObject target(const char* type, const char* title, const char* id) {
    return {{QStringLiteral("type"), QLatin1String(type)},
            {QStringLiteral("title"), QLatin1String(title)},
            {QStringLiteral("id"), QLatin1String(id)},
            {QStringLiteral("url"), QStringLiteral("file:///x.html")}};
}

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
