#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// The real program, started in the test X session with folders of its own,
// and driven the way a user drives it: through the tray, keys and clicks
// sent by xdotool.  Every wait is on what the screen shows.
class ProgramUnderTest {
public:
    // home: the folder that becomes HOME; XDG and temporary folders go in it.
    explicit ProgramUnderTest(const QString& home);
    ~ProgramUnderTest(); // never leaves a copy running

    // Starts the program.  Unless told otherwise, its settings get a complete
    // sender account first, as a user has after the first start: without one
    // the program opens the account setup at once.
    bool start(const QStringList& arguments = {});
    void startWithoutAccount() { m_seedAccount = false; }
    // Makes the program speak on this session bus, with its controls on the
    // accessibility bus (see AccessibleUi).
    void useAccessibilityBus(const QString& sessionBusAddress);
    // One more variable in the program's environment.
    void setEnvironment(const QString& name, const QString& value);
    // Runs the program on another X display than the test session's.
    void setDisplay(const QString& display);
    // Starts another copy with the same folders and waits for it to end.
    int runSecondCopy(const QStringList& arguments = {}, int timeoutMs = 15000);
    bool waitForExit(int timeoutMs = 15000);
    // Sends a signal (SIGTERM, SIGINT...) as a desktop's session would.
    void sendSignal(int number);
    int exitCode() const { return m_process.exitCode(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    QString configFile() const;
    QString tempFolder() const; // the program's private temporary folder

    // The tray icon's place on the screen, once it is embedded.
    std::optional<QRect> trayIcon(int timeoutMs = 10000) const;
    // Waits until start-up is over: the tray icon embedded, the splash gone.
    bool waitUntilStarted(int timeoutMs = 10000) const;
    // Waits until the program holds its capture hot keys: it registers them
    // after its tray icon shows, and a key pressed before is lost.
    bool waitUntilHotKeysHeld(int timeoutMs = 10000) const;
    // Right-clicks the tray icon and, once the menu holds the keyboard,
    // picks an entry by its accelerator.
    bool trayMenu(const QString& key);

    bool mainWindowVisible() const;
    bool waitForMainWindow(bool visible, int timeoutMs = 10000) const;
    bool mainWindowMaximized() const;

    // A shown window of the program with exactly this title, once there is one.
    std::optional<quint32> waitForWindow(const QString& title, int timeoutMs = 10000) const;
    bool windowShown(const QString& title) const;
    // A shown window of the program over the whole screen, such as the
    // region overlay.
    std::optional<quint32> fullScreenWindow() const;
    // A message box or other dialog of the program (not a full-screen one),
    // once it is shown and has the keyboard focus, so that keys sent now
    // reach it.
    std::optional<quint32> waitForDialog(int timeoutMs = 10000) const;
    bool dialogShown() const;

    static QString run(const QString& program, const QStringList& arguments,
                       int* exitCode = nullptr);
    static QString xdotool(const QStringList& arguments);
    // The whole screen as an independent program sees it, in plain RGB.
    static QImage screenshot();
    // The screen (or `area` of it) once two looks in a row agree: windows
    // that were just shown, focused or closed have been painted.
    static QImage steadyScreenshot(const QRect& area = {}, int timeoutMs = 10000);

    // What the program is started with, for copies a test starts itself.
    QProcessEnvironment environment() const;

private:
    QList<quint32> windows(bool viewableOnly = true) const;
    QList<quint32> mainWindowIds() const;

    QString m_home;
    void seedAccount() const;

    QString m_display;
    QString m_sessionBus;
    QProcessEnvironment m_extra;
    bool m_seedAccount = true;
    QProcess m_process;
};
