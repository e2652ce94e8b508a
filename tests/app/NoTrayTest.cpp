/*
 * Checks that on a desktop with no notification area, a main window whose preferences say to start
 * minimized is still shown and then maximized once settings load, and that closing it leaves it
 * minimized but visible rather than hidden.
 */
#include "app/CaptureCommands.h"
#include "app/ImageTabs.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"

#include "ScriptedPrompter.h"
#include "WaitFor.h"
#include "platform/DesktopShell.h"
#include "settings/Preferences.h"
#include "settings/SettingsStore.h"

#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

// Without a notification area a window hidden at start-up could never be
// reached again, so it is shown, and the close box minimizes it instead.
TEST(NoNotificationArea, MainWindowIsShownAndStaysReachable) {
    // The test only holds where no tray exists, so it fails outright instead of running anywhere
    // else.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    Preferences prefs;
    // Default preferences start minimized, so seeing the window proves the no-tray case overrides
    // that choice.
    ASSERT_TRUE(prefs.StartMinimized);
    NullShell shell;
    MainWindow main({prompter, prefs, shell, HelpLinks{}, {}, dir.path() + QLatin1Char('/')});
    QSettings settings(dir.filePath(QStringLiteral("p.conf")), QSettings::IniFormat);
    SettingsStore store(settings);
    ASSERT_TRUE(main.loadSettings(store, {dir.path() + QLatin1Char('/'), {}, {}}, store.open()));
    EXPECT_TRUE(main.isVisible());
    // Maximizing arrives through the event loop, so it is polled for up to 3000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.isMaximized(); }, 3000));

    main.close();
    EXPECT_TRUE(waitUntil([&] { return main.isMinimized(); }, QStringLiteral("minimized")));
    // Checked over a span of time, so a late hide would still fail the test.
    EXPECT_TRUE(staysTrue([&] { return main.isVisible() && main.isMinimized(); },
                          QStringLiteral("minimized, not hidden")));
}

} // namespace
