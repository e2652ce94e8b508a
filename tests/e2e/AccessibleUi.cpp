/*
 * Drives the running program from outside, the way a user would. AccessibilityBus starts a private
 * dbus-daemon session and reads its address. AccessibleUi starts the Python accessibility driver
 * once per query, with that bus and the display, and reads back plain text or JSON. Mouse and keys
 * go through xdotool at the place the driver reported. Apart from the bus address and the display,
 * no state is kept between calls.
 */
#include "AccessibleUi.h"

#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

AccessibilityBus::AccessibilityBus(const QString& folder) {
    // The accessibility bus keeps its socket in the runtime folder of the
    // session that started it: ours, so that no two tests share one.
    const QString runtime = folder + QStringLiteral("/a11y-runtime");
    // XDG runtime folders are expected to be readable by their owner only, so the folder's
    // permissions are narrowed before the daemon is pointed at it.
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_daemon.setProcessEnvironment(env);
    // --nofork keeps the daemon a child process that the destructor can end, and --print-address=1
    // writes its address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // If the daemon does not start, m_address stays empty, which is what address() reports as
    // failure.
    if (!m_daemon.waitForStarted(5000))
        return;
    QByteArray line;
    // Output is polled for up to about five seconds (50 waits of 100 ms each) until a full line
    // has arrived.
    for (int i = 0; i < 50 && !line.contains('\n'); ++i) {
        m_daemon.waitForReadyRead(100);
        line += m_daemon.readAllStandardOutput();
    }
    m_address = QString::fromUtf8(line).trimmed();
}

AccessibilityBus::~AccessibilityBus() {
    // The accessibility bus and its registry end with the session bus.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

AccessibleUi::AccessibleUi(const QString& busAddress, const QString& display)
    : m_bus(busAddress)
    , m_display(display) {}

AccessibleUi::Result AccessibleUi::run(const QStringList& arguments) const {
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Without an inherited accessibility bus address, the driver has to find the bus through the
    // private session bus.
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    driver.setProcessEnvironment(env);
    // The system's Python: the accessibility bindings are Debian packages.
    driver.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(PICTAVO_ATSPI_DRIVER)} + arguments);
    Result r;
    // After 20 seconds the driver is killed and exitCode stays -1, so find treats the control as
    // not found.
    if (!driver.waitForFinished(20000)) {
        driver.kill();
        driver.waitForFinished();
        r.errors = QStringLiteral("the accessibility driver did not answer");
        return r;
    }
    // A crash is reported as -1, just as a timeout is.
    r.exitCode = driver.exitStatus() == QProcess::NormalExit ? driver.exitCode() : -1;
    r.out = driver.readAllStandardOutput();
    r.errors = QString::fromLocal8Bit(driver.readAllStandardError());
    return r;
}

AccessibleUi::Result AccessibleUi::run(const QString& command, const Control& control,
                                       const QStringList& more) const {
    // Options come before the control's name and any extra arguments, and window, role and index
    // are only passed when they are set.
    QStringList arguments{command};
    if (!control.window.isEmpty())
        arguments << QStringLiteral("--window") << control.window;
    if (!control.role.isEmpty())
        arguments << QStringLiteral("--role") << control.role;
    if (control.index != 0)
        arguments << QStringLiteral("--index") << QString::number(control.index);
    arguments << control.name << more;
    return run(arguments);
}

std::optional<AccessibleUi::Found> AccessibleUi::find(const Control& control) const {
    const Result r = run(QStringLiteral("find"), control);
    if (r.exitCode != 0)
        return std::nullopt;
    // Missing keys read as 0 or false, and a zero-sized area then fails the isValid check in
    // waitFor.
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    Found f;
    f.area = QRect(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt(),
                   o.value(QLatin1String("w")).toInt(), o.value(QLatin1String("h")).toInt());
    f.role = o.value(QLatin1String("role")).toString();
    f.enabled = o.value(QLatin1String("enabled")).toBool();
    f.checked = o.value(QLatin1String("checked")).toBool();
    return f;
}

std::optional<AccessibleUi::Found> AccessibleUi::waitFor(const Control& control, bool enabled,
                                                         int timeoutMs) const {
    std::optional<Found> found;
    const auto result = waitUntil(
        [&] {
            found = find(control);
            // A control found with an empty area is not yet on the screen, so the wait goes on.
            return found && found->area.isValid() && (!enabled || found->enabled);
        },
        QStringLiteral("the control \"%1\" (%2) shown%3")
            .arg(control.name, control.role, enabled ? QStringLiteral(" and enabled") : QString()),
        timeoutMs);
    if (!result) {
        // A failure also records the driver's tree of shown controls.
        ADD_FAILURE() << result.message() << "\nShown:\n" << dump().toStdString();
        return std::nullopt;
    }
    return found;
}

bool AccessibleUi::xdotool(const QStringList& arguments) const {
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(20000) && xdotool.exitCode() == 0;
}

bool AccessibleUi::click(const Control& control, int clicks) const {
    const auto found = waitFor(control, true);
    if (!found)
        return false;
    const QPoint at = found->area.center();
    // A single xdotool call moves the pointer to the centre of the control and presses button 1
    // `clicks` times.
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                    QStringLiteral("1")});
}

bool AccessibleUi::type(const Control& control, const QString& text) const {
    // Ctrl+A selects the edit's whole content; for empty text, BackSpace deletes that selection.
    if (!click(control) || !key(QStringLiteral("ctrl+a")))
        return false;
    return text.isEmpty() ? key(QStringLiteral("BackSpace"))
                          : xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                     QStringLiteral("12"), text});
}

bool AccessibleUi::key(const QString& keys) const {
    return xdotool({QStringLiteral("key"), keys});
}

QString AccessibleUi::text(const Control& control) const {
    const Result r = run(QStringLiteral("text"), control);
    QString t = QString::fromUtf8(r.out);
    // One trailing newline printed by the driver is removed.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

QStringList AccessibleUi::items(const Control& control) const {
    QStringList names;
    // Output that is not a JSON array gives an empty list.
    for (const QJsonValue v :
         QJsonDocument::fromJson(run(QStringLiteral("items"), control).out).array())
        names << v.toString();
    return names;
}

QStringList AccessibleUi::windows() const {
    QStringList titles;
    for (const QJsonValue v : QJsonDocument::fromJson(run({QStringLiteral("windows")}).out).array())
        titles << v.toString();
    return titles;
}

bool AccessibleUi::waitForWindow(const QString& title, bool shown, int timeoutMs) const {
    // With shown set to false, this waits until the title has gone.
    const auto result =
        waitUntil([&] { return windows().contains(title) == shown; },
                  QStringLiteral("the window \"%1\" %2")
                      .arg(title, shown ? QStringLiteral("shown") : QStringLiteral("gone")),
                  timeoutMs);
    if (!result)
        ADD_FAILURE() << result.message()
                      << "\nWindows: " << windows().join(QStringLiteral(" | ")).toStdString();
    return bool(result);
}

QString AccessibleUi::dump(const QString& window) const {
    QStringList arguments{QStringLiteral("dump")};
    if (!window.isEmpty())
        arguments << QStringLiteral("--window") << window;
    const Result r = run(arguments);
    // The driver's error output is appended, so an empty dump still says why.
    return QString::fromUtf8(r.out) + r.errors;
}
