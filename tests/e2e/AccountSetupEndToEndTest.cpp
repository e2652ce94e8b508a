#include "AccessibleProgramTest.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

using AccountSetupEndToEnd = AccessibleProgramTest;

// The first start has no sender account: the preferences open by
// themselves with the editor of a new account, and what the user enters
// there is the account of the next start.
TEST_F(AccountSetupEndToEnd, AFirstStartOpensTheEditorOfANewAccount) {
    program.startWithoutAccount();
    ASSERT_TRUE(program.start());
    const QString editor = QStringLiteral("Account 1 Properties");
    ASSERT_TRUE(ui.waitForWindow(editor));
    EXPECT_TRUE(ui.windows().contains(QStringLiteral("Properties")));

    ASSERT_TRUE(ui.type({QStringLiteral("SMTP Email server"), QStringLiteral("text"), editor},
                        QStringLiteral("smtp.example.org")));
    ASSERT_TRUE(ui.type({QStringLiteral("Your name"), QStringLiteral("text"), editor},
                        QStringLiteral("Pat Tester")));
    ASSERT_TRUE(ui.type({QStringLiteral("Email address"), QStringLiteral("text"), editor},
                        QStringLiteral("pat@example.org")));
    ASSERT_TRUE(ui.click({QStringLiteral("OK"), QStringLiteral("push button"), editor}));
    ASSERT_TRUE(ui.waitForWindow(editor, false));
    ASSERT_TRUE(ui.click(
        {QStringLiteral("OK"), QStringLiteral("push button"), QStringLiteral("Properties")}));
    ASSERT_TRUE(ui.waitForWindow(QStringLiteral("Properties"), false));

    ASSERT_TRUE(program.trayMenu(QStringLiteral("s")));
    ASSERT_TRUE(program.waitForExit());
    QSettings config(program.configFile(), QSettings::IniFormat);
    EXPECT_EQ(config.value(QStringLiteral("AccountCount")).toInt(), 1);
    EXPECT_EQ(config.value(QStringLiteral("SMTPServer_0")).toString(),
              QStringLiteral("smtp.example.org"));
    EXPECT_EQ(config.value(QStringLiteral("FromEmail_0")).toString(),
              QStringLiteral("pat@example.org"));
    EXPECT_EQ(config.value(QStringLiteral("FromName_0")).toString(), QStringLiteral("Pat Tester"));

    // Complete now: the next start goes straight to the tray.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntilHotKeysHeld());
    EXPECT_TRUE(
        staysTrue([&] { return ui.windows().isEmpty(); }, QStringLiteral("no window"), 1500));
}

} // namespace
