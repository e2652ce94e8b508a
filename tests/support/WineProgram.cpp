/*
 * Each runner owns a temporary wine prefix. environment() builds the variables every wine process
 * gets: that prefix, silenced debug output, no runtime installers, and no X or Wayland display
 * unless one is passed. run is start without a display followed by finish; the destructor stops
 * the prefix's wine server before the temporary folder is removed.
 */
#include "WineProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

const QString Wine = QStringLiteral(PICTAVO_WINE);

QProcessEnvironment environment(const QString& prefix, const QString& display = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No offer to install the .NET and HTML runtimes while the prefix is made.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    // The inherited DISPLAY is always dropped, so a program started without a display cannot open
    // windows on the session.
    env.remove(QStringLiteral("DISPLAY"));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

} // namespace

WineProgram::WineProgram() = default;

WineProgram::~WineProgram() {
    // The registry file appears only once wine has set the prefix up; without it there is no
    // server to stop.
    if (!QFileInfo::exists(m_prefix.filePath(QStringLiteral("system.reg"))))
        return;
    QProcess server;
    server.setProcessEnvironment(environment(m_prefix.path()));
    // The wineserver beside the wine binary, run with -k, which ends the server of the prefix
    // named in WINEPREFIX.
    server.start(QFileInfo(Wine).dir().filePath(QStringLiteral("wineserver")),
                 {QStringLiteral("-k")});
    server.waitForFinished(30000);
}

QString WineProgram::missing() {
    return QFileInfo(Wine).isExecutable()
               ? QString()
               : QStringLiteral("wine64 is missing (scripts/setup.sh installs it)");
}

WineProgram::Result WineProgram::run(const QString& program, const QStringList& arguments,
                                     int waitMs) {
    start(program, arguments, QString());
    return finish(waitMs);
}

void WineProgram::start(const QString& program, const QStringList& arguments,
                        const QString& display) {
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment(m_prefix.path(), display));
    m_process->start(Wine, QStringList{program} + arguments);
}

WineProgram::Result WineProgram::finish(int waitMs) {
    // finish without a start gives the default Result: code -1 and no errors.
    if (!m_process)
        return {};
    // Kills a program that overruns. The message uses whole seconds: 240000 ms gives "did not end
    // within 240 s", 1500 ms gives "1 s".
    if (!m_process->waitForFinished(waitMs)) {
        m_process->kill();
        m_process->waitForFinished(5000);
        return {-1, QStringLiteral("did not end within %1 s").arg(waitMs / 1000)};
    }
    const QString errors = QString::fromUtf8(m_process->readAllStandardError());
    // A crash also gives -1, but unlike a timeout it keeps what the program wrote to standard
    // error.
    return {m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1, errors};
}
