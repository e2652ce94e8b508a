#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// The real program, started in the test X session with folders of its own,
// and driven the way a user drives it: through the tray, keys and clicks
// sent by xdotool.
class ProgramUnderTest {
public:
    // home: the folder that becomes HOME; XDG and temporary folders go in it.
    explicit ProgramUnderTest(const QString& home);
    ~ProgramUnderTest(); // never leaves a copy running

    bool start(const QStringList& arguments = {});
    // Runs the program on another X display than the test session's.
    void setDisplay(const QString& display);
    // Starts another copy with the same folders and waits for it to end.
    int runSecondCopy(const QStringList& arguments = {}, int timeoutMs = 15000);
    bool waitForExit(int timeoutMs = 15000);
    int exitCode() const { return m_process.exitCode(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

    QString configFile() const;
    QString tempFolder() const; // the program's private temporary folder

    // The tray icon's place on the screen, once it is embedded.
    std::optional<QRect> trayIcon(int timeoutMs = 10000) const;
    // Right-clicks the tray icon and picks a menu entry by its accelerator.
    bool trayMenu(const QString& key);

    bool mainWindowVisible() const;
    bool waitForMainWindow(bool visible, int timeoutMs = 10000) const;
    bool mainWindowMaximized() const;

    static QString run(const QString& program, const QStringList& arguments,
                       int* exitCode = nullptr);
    static QString xdotool(const QStringList& arguments);
    // The whole screen as an independent tool sees it, in plain RGB.
    static QImage screenshot();

private:
    QProcessEnvironment environment() const;
    QStringList mainWindowIds() const;

    QString m_home;
    QString m_display;
    QProcess m_process;
};
