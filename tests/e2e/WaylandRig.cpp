/*
 * Starts and stops a headless Wayland session through a shell script given at build time, and
 * passes its environment to test clients. start() first takes an exclusive flock on a shared lock
 * file in /tmp, so sessions from different tests never overlap. It then runs the script's start
 * command and keeps each `export NAME=value` line it prints. clientEnvironment(), value(), key()
 * and swaymsg() all depend on those exports. The destructor runs the stop command only if start()
 * got as far as the session, then closes the lock descriptor, which releases the lock.
 */
#include "WaylandRig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString scriptPath() {
    return QStringLiteral(PICTAVO_WAYLAND_SESSION);
}

} // namespace

// sway runs as another user and must read the state folder: it lies
// straight in /tmp, open to all, not in the test's private folders.
WaylandRig::WaylandRig(QString rig)
    : m_rig(std::move(rig))
    , m_state(QStringLiteral("/tmp/pictavo-wayland-XXXXXX")) {
    // With Qt's permission flags, this gives owner and user full rights and group and others read
    // and enter rights, so the compositor's user can reach the folder.
    QFile::setPermissions(m_state.path(), QFileDevice::Permissions(0x7755));
}

WaylandRig::~WaylandRig() {
    // Does nothing unless start() got past the lock.
    stop();
    if (m_lock >= 0)
        ::close(m_lock); // lets the lock go
}

bool WaylandRig::start() {
    if (!QFile::exists(scriptPath())) {
        m_why = QStringLiteral("no %1").arg(scriptPath());
        return false;
    }
    // If the open fails, the loop below is skipped and the check after it reports the failure.
    m_lock = ::open("/tmp/pictavo-wayland.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const QDeadlineTimer lockDeadline(300000);
    // The lock is tried without blocking every 200 ms, for at most 300000 ms, which is 5 minutes.
    while (m_lock >= 0 && ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        if (lockDeadline.hasExpired()) {
            m_why = QStringLiteral("another Wayland test held /tmp/pictavo-wayland.lock for 5 "
                                   "minutes");
            return false;
        }
        QThread::msleep(200);
    }
    if (m_lock < 0) {
        m_why = QStringLiteral("cannot open /tmp/pictavo-wayland.lock");
        return false;
    }
    // Set before the script runs, so a start that fails halfway is still stopped by the
    // destructor.
    m_started = true; // from here on, stop() cleans up whatever came up
    QProcessEnvironment env;
    env.insert(QStringLiteral("WAYLAND_RIG"), m_rig);
    bool ok = false;
    // The script's standard output is parsed even when it exits with 0 but prints nothing useful.
    // That is why WAYLAND_DISPLAY is checked below.
    const QString exports = script({QStringLiteral("start"), m_state.path()}, 120000, &ok, env);
    if (!ok) {
        m_why = QStringLiteral("the %1 rig could not start").arg(m_rig);
        return false;
    }
    // Only whole lines of upper-case names are taken, and each value is kept exactly as printed. A
    // later line with the same name replaces the earlier one.
    static const QRegularExpression line(QStringLiteral("^export ([A-Z_]+)=(.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(exports); it.hasNext();) {
        const auto m = it.next();
        m_exports.insert(m.captured(1), m.captured(2));
    }
    if (!m_exports.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
        m_why = QStringLiteral("the rig printed no WAYLAND_DISPLAY");
        return false;
    }
    return true;
}

void WaylandRig::stop() {
    if (!m_started)
        return;
    m_started = false;
    script({QStringLiteral("stop"), m_state.path()}, 60000);
}

QProcessEnvironment WaylandRig::clientEnvironment(QProcessEnvironment base) const {
    // Without DISPLAY and XAUTHORITY, a client cannot fall back to an X server. The exports then
    // override anything of the same name in `base`.
    base.remove(QStringLiteral("DISPLAY"));
    base.remove(QStringLiteral("XAUTHORITY"));
    for (auto it = m_exports.cbegin(); it != m_exports.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

QString WaylandRig::script(const QStringList& arguments, int timeoutMs, bool* ok,
                           const QProcessEnvironment& extra) {
    QProcess process;
    // The extra variables override the test's own environment, which the child otherwise inherits.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    process.setProcessEnvironment(env);
    // The script's errors go to the test's log; only standard output is returned to the caller.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("bash"), QStringList{scriptPath()} + arguments);
    // A call that overruns its timeout is killed. Its output so far is still returned, and `ok` is
    // false.
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool WaylandRig::key(const QString& chord) {
    bool ok = false;
    script({QStringLiteral("key"), m_state.path(), chord}, 30000, &ok);
    return ok;
}

QString WaylandRig::swaymsg(const QStringList& arguments, bool* ok) {
    QProcess process;
    // SWAYSOCK comes from the script's exports; before start() succeeds it is empty.
    process.start(QStringLiteral("swaymsg"),
                  QStringList{QStringLiteral("-s"), value(QStringLiteral("SWAYSOCK"))} + arguments);
    const bool finished = process.waitForFinished(10000);
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    // Here `ok` checks only that swaymsg finished and exited with 0.
    if (ok)
        *ok = finished && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}
