// The preferences against the real X server: a combination another client
// holds is noted in the dialog and in the tray's hint, and the keys chosen
// with OK are registered at once.
#include "app/MainWindow.h"

#include "Controls.h"
#include "ScriptedPrompter.h"
#include "TestEnvironment.h"
#include "platform/DesktopShell.h"
#include "platform/GlobalHotKeys.h"
#include "platform/ScreenSource.h"
#include "platform/WindowSystem.h"
#include "settings/GeneralPage.h"
#include "settings/Preferences.h"
#include "settings/PreferencesDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Desktop shell handed to the main window. It reports every open request as done and does nothing,
// so no browser or file manager starts during the test.
class NullShell : public DesktopShell {
public:
    bool open(const QUrl&) override { return true; }
};

// Another X client that holds Ctrl+F1 until it is killed.
class OtherClient {
public:
    // Starts the helper with "ctrl" and "F1" and collects its standard output until one whole line
    // has arrived. The loop also ends when waitForReadyRead returns false, which happens after 15
    // seconds without output or once the process is gone.
    OtherClient() {
        m_process.start(TestEnvironment::binaryFolder() + QStringLiteral("/pv-grabkey"),
                        {QStringLiteral("ctrl"), QStringLiteral("F1")});
        while (!m_line.contains(QLatin1Char('\n')) && m_process.waitForReadyRead(15000))
            m_line += QString::fromLocal8Bit(m_process.readAllStandardOutput());
    }
    // Killing the helper ends its hold on Ctrl+F1, and the wait keeps the process from outliving
    // the test.
    ~OtherClient() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // True only when the helper's first line, with spaces trimmed, is exactly "grabbed". Anything
    // else, including no output at all, stops the test at the assertion below.
    bool grabbed() const { return m_line.trimmed() == QLatin1String("grabbed"); }

private:
    QProcess m_process;
    QString m_line;
};

// Needs the test X session, because the grab and the registration both go through the real X
// server; without a display the test is skipped.
TEST(PreferencesHotKeyXTest, AKeyHeldByAnotherClientIsNotedUntilAnotherIsChosen) {
    if (TestEnvironment::display().isEmpty())
        GTEST_SKIP() << "needs the test X session";
    // The helper must hold Ctrl+F1 before the main window registers its keys, or the clash below
    // never happens.
    OtherClient other;
    ASSERT_TRUE(other.grabbed());

    QTemporaryDir temp;
    ScriptedPrompter prompter;
    Preferences prefs;
    NullShell shell;
    const auto screen = createX11ScreenSource();
    const auto windows = createX11WindowSystem();
    const auto hotKeys = createX11GlobalHotKeys();
    ASSERT_TRUE(screen && windows && hotKeys);
    MainWindow main({prompter,
                     prefs,
                     shell,
                     HelpLinks{},
                     {},
                     temp.path() + QLatin1Char('/'),
                     screen.get(),
                     windows.get(),
                     hotKeys.get()});
    // Registration happens here, against the X server. Ctrl+F1 is already taken by the helper, so
    // the tray hint names it.
    main.loadHotKeys();
    EXPECT_EQ(control<QSystemTrayIcon>(main, "TrayIcon")->toolTip(),
              QStringLiteral("Pictavo\nNo hot key for the foreground window: Ctrl+F1 is in use "
                             "by another program"));

    PreferencesDialog& dialog = main.properties();
    GeneralPage* general = control<GeneralPage>(dialog, "tsGeneral");
    // Posted with zero delay, so the checks run once showPreferences below has entered the
    // dialog's modal loop. The closing reject ends that loop even if OK left the dialog open, so
    // the test cannot hang.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(control<QLabel>(*general, "lbInUseHotKey")->isVisibleTo(&dialog));
        EXPECT_FALSE(control<QLabel>(*general, "lbInUseHotKeyFullScreen")->isVisibleTo(&dialog))
            << "our own Ctrl+F2 is free";
        EXPECT_TRUE(control<QPushButton>(dialog, "bnOK")->isEnabled());
        control<QComboBox>(*general, "cbHotKey")->setCurrentText(QStringLiteral("Ctrl+F5"));
        EXPECT_FALSE(control<QLabel>(*general, "lbInUseHotKey")->isVisibleTo(&dialog));
        control<QPushButton>(dialog, "bnOK")->click();
        if (dialog.isVisible())
            dialog.reject();
    });
    main.showPreferences();
    // These checks show that OK both stored the new key and registered it at once: the tray hint
    // no longer mentions a clash, and the window title names Ctrl+F5.
    EXPECT_EQ(prefs.HotKey, QStringLiteral("Ctrl+F5"));
    EXPECT_EQ(control<QSystemTrayIcon>(main, "TrayIcon")->toolTip(), QStringLiteral("Pictavo"));
    EXPECT_TRUE(main.windowTitle().contains(QStringLiteral("Ctrl+F5")))
        << main.windowTitle().toStdString();
}

} // namespace
