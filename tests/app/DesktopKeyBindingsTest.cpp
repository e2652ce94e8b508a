/*
 * Tests how the capture key bindings are written out for the desktop and when the notice
 * explaining them appears. bindings pairs the keys in the preferences with the program's capture
 * commands, and commandLines turns the pairs into newline-separated "key: command" lines.
 * KeyBindingsNotice::showOnce shows a notice holding those lines once, records that in the
 * settings, and returns null, writing nothing, when given FakeGlobalHotKeys or no hot key object.
 */
#include "app/DesktopKeyBindings.h"
#include "app/KeyBindingsNotice.h"

#include "Controls.h"
#include "platform/FakeGlobalHotKeys.h"
#include "platform/UnboundGlobalHotKeys.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DesktopKeyBindingsTest, TheCommandsFollowTheChosenKeys) {
    Preferences prefs;
    prefs.HotKeyFullScreen = QStringLiteral("Shift+F5");
    prefs.HotKey = QStringLiteral("Ctrl+F1");
    EXPECT_EQ(DesktopKeyBindings::commandLines(
                  DesktopKeyBindings::bindings(prefs, QStringLiteral("/opt/bin/pictavo"))),
              QStringLiteral("Shift+F5: /opt/bin/pictavo capture desktop\n"
                             "Ctrl+F1: /opt/bin/pictavo capture region"));
    prefs.HotKey = QStringLiteral(""); // no key chosen: the command alone
    EXPECT_TRUE(DesktopKeyBindings::commandLines(
                    DesktopKeyBindings::bindings(prefs, QStringLiteral("pictavo")))
                    .endsWith(QStringLiteral("\npictavo capture region")));
}

// Each test gets its own settings file in a fresh temporary folder, so no earlier run's record of
// the notice is present.
class KeyBindingsNoticeTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Preferences prefs;
};

TEST_F(KeyBindingsNoticeTest, ShownAtTheFirstStartOnlyWithCommandsToCopy) {
    UnboundGlobalHotKeys unbound;
    // A QPointer becomes null if the notice is deleted, so the first assertion also catches a
    // notice that is gone at once.
    QPointer<KeyBindingsNotice> notice =
        KeyBindingsNotice::showOnce(settings, prefs, &unbound, nullptr);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    const QString commands = control<QPlainTextEdit>(*notice, "keyBindingCommands")->toPlainText();
    EXPECT_TRUE(commands.contains(QStringLiteral(" capture desktop")));
    // The copy button is expected to put exactly the text box's lines on the clipboard.
    control<QPushButton>(*notice, "copyCommandsButton")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), commands);
    notice->close();

    // The first call recorded the notice in these settings, so the second returns null.
    EXPECT_EQ(KeyBindingsNotice::showOnce(settings, prefs, &unbound, nullptr), nullptr)
        << "not again";
}

TEST_F(KeyBindingsNoticeTest, NotShownWhereTheProgramHoldsItsOwnKeys) {
    FakeGlobalHotKeys keys;
    EXPECT_EQ(KeyBindingsNotice::showOnce(settings, prefs, &keys, nullptr), nullptr);
    EXPECT_EQ(KeyBindingsNotice::showOnce(settings, prefs, nullptr, nullptr), nullptr);
    EXPECT_FALSE(settings.contains(QLatin1String(KeyBindingsNotice::ShownKey)))
        << "a later start on Wayland still explains";
}

} // namespace
