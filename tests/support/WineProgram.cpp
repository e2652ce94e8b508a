#include "WineProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

const QString Wine = QStringLiteral(PICTAVO_WINE);

QProcessEnvironment environment(const QString& prefix) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No offer to install the .NET and HTML runtimes while the prefix is made.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

} // namespace

WineProgram::WineProgram() = default;

WineProgram::~WineProgram() {
    if (!QFileInfo::exists(m_prefix.filePath(QStringLiteral("system.reg"))))
        return;
    QProcess server;
    server.setProcessEnvironment(environment(m_prefix.path()));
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
                                     int waitMs) const {
    QProcess process;
    process.setProcessEnvironment(environment(m_prefix.path()));
    process.start(Wine, QStringList{program} + arguments);
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished(5000);
        return {-1, QStringLiteral("did not end within %1 s").arg(waitMs / 1000)};
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, errors};
}
