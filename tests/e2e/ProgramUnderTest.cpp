/*
 * Starts the program under test as a child process whose HOME, XDG and temporary folders all lie
 * inside one test folder, and answers questions about it by probing the X server. The environment
 * is rebuilt from the stored display, session bus and extra variables whenever one of them
 * changes, so setters must run before start() to affect that start. Every wait polls through
 * waitUntil on what the X server reports for the process's own windows: titles, types, areas, map
 * state and keyboard focus. The static helpers run xdotool and grab the screen without needing a
 * started copy.
 */
#include "ProgramUnderTest.h"

#include "TestEnvironment.h"
#include "WaitFor.h"
#include "XProbe.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

#include <csignal>
#include <unistd.h>

ProgramUnderTest::ProgramUnderTest(const QString& home)
    : m_home(home) {
    // The empty entry creates the home folder itself before its subfolders.
    for (const char* folder : {"", "/.config", "/.local/share", "/tmp", "/runtime"})
        QDir().mkpath(m_home + QLatin1String(folder));
    // The XDG base directory rules expect the runtime folder to be accessible only by its owner.
    QFile::setPermissions(m_home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program's output goes straight to the test's own stdout and stderr, so nothing piles up
    // unread in the QProcess.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Applied here so that a start() with no setter call before it still gets the isolated
    // folders.
    m_process.setProcessEnvironment(environment());
}

ProgramUnderTest::~ProgramUnderTest() {
    if (running()) {
        // Kills outright and waits up to five seconds so no copy outlives the test and its
        // folders.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QProcessEnvironment ProgramUnderTest::environment() const {
    // Starts from the test's own environment so PATH and similar variables carry over, then points
    // every per-user folder into m_home.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), m_home + QStringLiteral("/tmp"));
    // An empty m_display falls back to the test session's display.
    env.insert(QStringLiteral("DISPLAY"),
               m_display.isEmpty() ? TestEnvironment::display() : m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PICTAVO_SPLASH_MS"), QStringLiteral("200"));
    // The accessibility settings apply only when a session bus was given; the inherited
    // AT_SPI_BUS_ADDRESS is dropped so it cannot point the program at another bus.
    if (!m_sessionBus.isEmpty()) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    }
    // Inserted last, so an extra variable overrides any value set above: setEnvironment("DISPLAY",
    // ":5") wins over m_display.
    env.insert(m_extra);
    return env;
}

void ProgramUnderTest::setEnvironment(const QString& name, const QString& value) {
    m_extra.insert(name, value);
    // QProcess reads its environment when it starts, so a change made while a copy runs only
    // affects the next start.
    m_process.setProcessEnvironment(environment());
}

void ProgramUnderTest::setDisplay(const QString& display) {
    m_display = display;
    m_process.setProcessEnvironment(environment());
}

void ProgramUnderTest::useAccessibilityBus(const QString& sessionBusAddress) {
    m_sessionBus = sessionBusAddress;
    m_process.setProcessEnvironment(environment());
}

void ProgramUnderTest::seedAccount() const {
    QSettings config(configFile(), QSettings::IniFormat);
    // A config that already has an account, from an earlier start or written by the test, is left
    // untouched.
    if (config.contains(QStringLiteral("AccountCount")))
        return;
    config.setValue(QStringLiteral("AccountCount"), 1);
    config.setValue(QStringLiteral("AccountSelected"), 0);
    config.setValue(QStringLiteral("EmailAccount_0"), QStringLiteral("Test account"));
    config.setValue(QStringLiteral("FromName_0"), QStringLiteral("Pat Tester"));
    config.setValue(QStringLiteral("FromEmail_0"), QStringLiteral("pat@example.org"));
    config.setValue(QStringLiteral("SMTPServer_0"), QStringLiteral("127.0.0.1"));
    config.setValue(QStringLiteral("SMTPPort_0"), 25);
    config.setValue(QStringLiteral("SMTPSecurity_0"), QStringLiteral("None"));
}

bool ProgramUnderTest::start(const QStringList& arguments) {
    if (m_seedAccount)
        seedAccount();
    // waitForStarted only says the process was launched; waitUntilStarted waits for its tray icon
    // and splash.
    m_process.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"), arguments);
    return m_process.waitForStarted(5000);
}

int ProgramUnderTest::runSecondCopy(const QStringList& arguments, int timeoutMs) {
    // A separate QProcess, so the copy started by start() keeps running beside it.
    QProcess second;
    second.setProcessEnvironment(environment());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"), arguments);
    // On timeout the copy is killed and reaped, and -1 is returned in place of an exit code.
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitCode();
}

bool ProgramUnderTest::waitForExit(int timeoutMs) {
    return m_process.waitForFinished(timeoutMs);
}

void ProgramUnderTest::sendSignal(int number) {
    // processId() is 0 when nothing runs, and kill() with pid 0 would signal the test's whole
    // process group.
    if (running())
        ::kill(pid_t(m_process.processId()), number);
}

QString ProgramUnderTest::configFile() const {
    return m_home + QStringLiteral("/.config/Kestrova/Pictavo.conf");
}

QString ProgramUnderTest::tempFolder() const {
    // For uid 1000 this gives <home>/tmp/pictavo-1000.
    return m_home + QStringLiteral("/tmp/pictavo-%1").arg(::getuid());
}

QString ProgramUnderTest::run(const QString& program, const QStringList& arguments, int* exitCode) {
    QProcess process;
    // Uses the test's environment with only the display set, not the program's isolated one; the
    // output is returned even if the ten-second wait ran out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), TestEnvironment::display());
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(10000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QList<quint32> ProgramUnderTest::windows(bool viewableOnly) const {
    return XProbe(m_display).windowsOf(m_process.processId(), viewableOnly);
}

std::optional<QRect> ProgramUnderTest::trayIcon(int timeoutMs) const {
    // The icon is our small window inside the tray's panel.
    XProbe x(m_display);
    std::optional<QRect> found;
    (void)waitUntil(
        [&] {
            // An embedded tray icon is small and has no window manager state: a 22x22 icon
            // matches, while 1x1 helper windows and managed windows do not.
            for (const quint32 id : windows()) {
                const QRect area = x.area(id);
                if (area.width() > 1 && area.width() <= 64 && area.height() > 1 &&
                    area.height() <= 64 && x.wmState(id) == XProbe::WmState::Absent) {
                    found = area;
                    return true;
                }
            }
            return false;
        },
        QStringLiteral("the tray icon"), timeoutMs);
    // Empty when no such window appeared within the timeout.
    return found;
}

bool ProgramUnderTest::waitUntilStarted(int timeoutMs) const {
    // The icon and the splash each get the full timeout, so the whole wait can last twice
    // timeoutMs.
    if (!trayIcon(timeoutMs))
        return false;
    XProbe x(m_display);
    return waitUntil(
        [&] {
            const QList<quint32> shown = windows();
            return std::none_of(shown.begin(), shown.end(), [&](quint32 id) {
                return x.hasWindowType(id, "_NET_WM_WINDOW_TYPE_SPLASH");
            });
        },
        QStringLiteral("the splash to go"), timeoutMs);
}

bool ProgramUnderTest::waitUntilHotKeysHeld(int timeoutMs) const {
    // The main window gets its caption with the hot keys once it has asked
    // for them, and its X window only after that: the caption on the screen
    // means the keys are ours.  (Probing the keys with a grab of our own
    // could take one from under the program at the wrong moment.)
    return waitUntil([&] { return !mainWindowIds().isEmpty(); },
                     QStringLiteral("the main window with its hot keys"), timeoutMs);
}

bool ProgramUnderTest::trayMenu(const QString& key) {
    const auto icon = trayIcon();
    if (!icon)
        return false;
    const QPoint c = icon->center();
    // Keys reach the menu once it is shown and holds the keyboard.  A menu
    // opened while the main window is still being activated closes again at
    // once, so a click that brought no menu is made again.
    XProbe x(m_display);
    const auto menuOpen = [&] {
        const QList<quint32> shown = windows();
        const bool menu = std::any_of(shown.begin(), shown.end(), [&](quint32 id) {
            // A popup menu is an override-redirect window directly under the root.
            return x.overrideRedirect(id) && x.parent(id) == x.root();
        });
        return menu && x.keyboardGrabbed();
    };
    // At most five right-clicks, each given two seconds to bring up the menu.
    for (int click = 0; click < 5; ++click) {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(c.x()), QString::number(c.y()),
             QStringLiteral("click"), QStringLiteral("3")});
        if (waitUntil(menuOpen, QStringLiteral("the tray menu"), 2000)) {
            // True once the key is sent, not once the chosen entry has acted.
            run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
            return true;
        }
    }
    return false;
}

QList<quint32> ProgramUnderTest::mainWindowIds() const {
    // Windows of our process with the main window's title (not the tray
    // icon, not the region overlay), shown or not.
    XProbe x(m_display);
    // Unmapped windows are included, so a hidden main window still counts for
    // waitUntilHotKeysHeld.
    QList<quint32> ids = windows(false);
    ids.removeIf([&](quint32 id) { return !x.title(id).startsWith(QLatin1String("Pictavo v2")); });
    return ids;
}

bool ProgramUnderTest::mainWindowVisible() const {
    XProbe x(m_display);
    const QList<quint32> ids = mainWindowIds();
    // Visible means at least one main window is viewable on the screen.
    return std::any_of(ids.begin(), ids.end(), [&](quint32 id) { return x.viewable(id); });
}

bool ProgramUnderTest::waitForMainWindow(bool visible, int timeoutMs) const {
    return waitUntil([&] { return mainWindowVisible() == visible; },
                     visible ? QStringLiteral("the main window shown")
                             : QStringLiteral("the main window hidden"),
                     timeoutMs);
}

bool ProgramUnderTest::mainWindowMaximized() const {
    XProbe x(m_display);
    // Waits up to five seconds on its own; the vertical maximized state alone counts as maximized.
    return waitUntil(
        [&] {
            const QList<quint32> ids = mainWindowIds();
            return std::any_of(ids.begin(), ids.end(), [&](quint32 id) {
                return x.hasNetWmState(id, "_NET_WM_STATE_MAXIMIZED_VERT");
            });
        },
        QStringLiteral("the main window maximized"), 5000);
}

bool ProgramUnderTest::windowShown(const QString& title) const {
    XProbe x(m_display);
    // Only viewable windows, an exact title match, and no waiting.
    const QList<quint32> shown = windows();
    return std::any_of(shown.begin(), shown.end(),
                       [&](quint32 id) { return x.title(id) == title; });
}

std::optional<quint32> ProgramUnderTest::waitForWindow(const QString& title, int timeoutMs) const {
    XProbe x(m_display);
    std::optional<quint32> found;
    (void)waitUntil(
        [&] {
            for (const quint32 id : windows()) {
                if (x.title(id) == title) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        QStringLiteral("a window \"%1\"").arg(title), timeoutMs);
    return found;
}

std::optional<quint32> ProgramUnderTest::fullScreenWindow() const {
    XProbe x(m_display);
    const QRect screen = x.area(x.root());
    for (const quint32 id : windows()) {
        // The window must cover exactly the root window's area, position and size both.
        if (x.area(id) == screen)
            return id;
    }
    return std::nullopt;
}

namespace {

bool isDialog(const XProbe& x, quint32 window) {
    // Excluding full-screen windows keeps an overlay typed as a dialog from counting.
    return x.hasWindowType(window, "_NET_WM_WINDOW_TYPE_DIALOG") &&
           x.area(window) != x.area(x.root());
}

} // namespace

bool ProgramUnderTest::dialogShown() const {
    XProbe x(m_display);
    const QList<quint32> shown = windows();
    return std::any_of(shown.begin(), shown.end(), [&](quint32 id) { return isDialog(x, id); });
}

std::optional<quint32> ProgramUnderTest::waitForDialog(int timeoutMs) const {
    XProbe x(m_display);
    std::optional<quint32> found;
    (void)waitUntil(
        [&] {
            for (const quint32 id : windows()) {
                // Focus is required as well, so keys sent afterwards reach the dialog.
                if (isDialog(x, id) && x.inputFocus() == id) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        QStringLiteral("a dialog with the keyboard focus"), timeoutMs);
    return found;
}

QString ProgramUnderTest::xdotool(const QStringList& arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

QImage ProgramUnderTest::screenshot() {
    return XProbe().grab();
}

QImage ProgramUnderTest::steadyScreenshot(const QRect& area, int timeoutMs) {
    XProbe x;
    // The first grab is taken before polling so the first check already has something to compare
    // with.
    QImage last = x.grab(area);
    QImage now;
    (void)waitUntil(
        [&] {
            now = x.grab(area);
            // After the swap, last holds the newest grab and now the one before it, so equality
            // means two consecutive grabs agree.
            std::swap(now, last);
            return now == last;
        },
        QStringLiteral("the screen to hold still"), timeoutMs);
    // On timeout the newest grab is returned all the same.
    return last;
}
