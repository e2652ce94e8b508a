#include "ProgramUnderTest.h"

#include "TestEnvironment.h"

#include <QColorSpace>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <unistd.h>

namespace {

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

} // namespace

ProgramUnderTest::ProgramUnderTest(const QString& home)
    : m_home(home) {
    for (const char* folder : {"", "/.config", "/.local/share", "/tmp", "/runtime"})
        QDir().mkpath(m_home + QLatin1String(folder));
    QFile::setPermissions(m_home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setProcessEnvironment(environment());
}

ProgramUnderTest::~ProgramUnderTest() {
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QProcessEnvironment ProgramUnderTest::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), m_home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("DISPLAY"),
               m_display.isEmpty() ? TestEnvironment::display() : m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PICTAVO_SPLASH_MS"), QStringLiteral("200"));
    return env;
}

void ProgramUnderTest::setDisplay(const QString& display) {
    m_display = display;
    m_process.setProcessEnvironment(environment());
}

bool ProgramUnderTest::start(const QStringList& arguments) {
    m_process.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"), arguments);
    return m_process.waitForStarted(5000);
}

int ProgramUnderTest::runSecondCopy(const QStringList& arguments, int timeoutMs) {
    QProcess second;
    second.setProcessEnvironment(environment());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(TestEnvironment::binaryFolder() + QStringLiteral("/pictavo"), arguments);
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

QString ProgramUnderTest::configFile() const {
    return m_home + QStringLiteral("/.config/Kestrova/Pictavo.conf");
}

QString ProgramUnderTest::tempFolder() const {
    return m_home + QStringLiteral("/tmp/pictavo-%1").arg(::getuid());
}

QString ProgramUnderTest::run(const QString& program, const QStringList& arguments, int* exitCode) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), TestEnvironment::display());
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(10000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

std::optional<QRect> ProgramUnderTest::trayIcon(int timeoutMs) const {
    // In the window tree the icon is our small window inside the tray panel:
    //   0x600010 "Pictavo": ("pictavo" "Pictavo")  22x22+0+0  +1897+1057
    static const QRegularExpression line(QStringLiteral(
        "\\(\"pictavo\" "
        "\"Pictavo\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    std::optional<QRect> found;
    const qint64 pid = m_process.processId();
    waitFor(
        [&] {
            if (pid == 0)
                return false;
            const QString tree =
                run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
            auto it = line.globalMatch(tree);
            while (it.hasNext()) {
                const auto m = it.next();
                const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
                if (w > 1 && w <= 64 && h > 1 && h <= 64) {
                    found = QRect(m.captured(3).toInt(), m.captured(4).toInt(), w, h);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool ProgramUnderTest::trayMenu(const QString& key) {
    const auto icon = trayIcon();
    if (!icon)
        return false;
    const QPoint c = icon->center();
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(c.x()), QString::number(c.y()),
         QStringLiteral("click"), QStringLiteral("3")});
    // The menu takes the keyboard once it is open.
    const bool open = waitFor(
        [] {
            return !run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--classname"), QStringLiteral("pictavo")})
                        .isEmpty();
        },
        3000);
    QThread::msleep(300);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    return open;
}

QStringList ProgramUnderTest::mainWindowIds() const {
    // --all: windows of our process *and* with our title (not the tray icon).
    const QString ids = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--all"),
                             QStringLiteral("--pid"), QString::number(m_process.processId()),
                             QStringLiteral("--name"), QStringLiteral("^Pictavo v2")});
    return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ProgramUnderTest::mainWindowVisible() const {
    const QStringList ids = mainWindowIds();
    return std::any_of(ids.begin(), ids.end(), [](const QString& id) {
        return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
            .contains(QLatin1String("IsViewable"));
    });
}

bool ProgramUnderTest::waitForMainWindow(bool visible, int timeoutMs) const {
    return waitFor([&] { return mainWindowVisible() == visible; }, timeoutMs);
}

bool ProgramUnderTest::mainWindowMaximized() const {
    return waitFor(
        [&] {
            const QStringList ids = mainWindowIds();
            return std::any_of(ids.begin(), ids.end(), [](const QString& id) {
                return run(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")})
                    .contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"));
            });
        },
        5000);
}

QString ProgramUnderTest::xdotool(const QStringList& arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

QImage ProgramUnderTest::screenshot() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("root.png"));
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace()); // plain pixels, as programs paint them
    return image;
}
