/*
 * Writes, reads and removes a desktop entry in the autostart folder, so that the desktop starts
 * the program with --background at log-in. isEnabled scans the file's main group for the keys that
 * switch the entry off. enable writes the whole text from contents through QSaveFile, and disable
 * deletes the file. The Exec value is built in two layers: execArgument quotes the program path as
 * one argument, and escapedValue then escapes that result as a string value.
 */
#include "settings/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString FileName = QStringLiteral("com.kestrova.Pictavo.desktop");

// `error` may be null when the caller does not want the reason.
void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// A value of a desktop entry key is itself escaped once more: backslash
// and the control characters a line cannot hold.
QString escapedValue(const QString& value) {
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

AutostartEntry::AutostartEntry(QString configFolder)
    : m_configFolder(std::move(configFolder)) {
    // QStandardPaths honours XDG_CONFIG_HOME, and ignores it when it is
    // not an absolute path, as the base directory rules ask.
    if (m_configFolder.isEmpty())
        m_configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString AutostartEntry::filePath() const {
    return m_configFolder + QStringLiteral("/autostart/") + FileName;
}

bool AutostartEntry::isEnabled() const {
    QFile file(filePath());
    // A missing file, a folder in its place, or a file that cannot be opened all count as off.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Only the keys of the main group count; an action's group may have
    // keys of the same names.
    bool mainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Any other group header ends the main group until [Desktop Entry] appears again.
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!mainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // Values are compared exactly, so "Hidden=True" does not switch the entry off.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    // A file with neither key counts as on, and so does an empty file.
    return true;
}

bool AutostartEntry::enable(const QString& program, QString* error) const {
    const QString path = filePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        setError(error, QStringLiteral("The folder %1 cannot be created")
                            .arg(QDir::toNativeSeparators(QFileInfo(path).path())));
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // any earlier entry as it was. An entry the desktop marked hidden is replaced whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents(program)) < 0 || !file.commit()) {
        setError(error,
                 QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    return true;
}

bool AutostartEntry::disable(QString* error) const {
    QFile file(filePath());
    // A dangling symlink reports exists() as false but is still removed; when nothing is there,
    // that counts as success.
    if (!file.exists() && !QFileInfo(file).isSymLink())
        return true;
    if (!file.remove()) {
        setError(error, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()),
                                                     file.errorString()));
        return false;
    }
    return true;
}

QByteArray AutostartEntry::contents(const QString& program) {
    // Example: `/opt/my app/pictavo` becomes `"/opt/my app/pictavo" --background`, quoted because
    // of the space.
    const QString exec = execArgument(program) + QStringLiteral(" --background");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Pictavo\n"
                          "Comment=Start Pictavo in the notification area\n"
                          "Exec=%1\n"
                          "Icon=pictavo\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapedValue(exec))
        .toUtf8();
}

QString AutostartEntry::execArgument(const QString& argument) {
    // A field code is the only thing '%' may start, even inside quotes.
    QString text = argument;
    // Example: `50%` becomes `50%%` and needs no quotes, since '%' is not reserved.
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    // Whether to quote is decided on the original argument. An empty argument becomes `""`, so it
    // still counts as one argument.
    const bool quote =
        argument.isEmpty() ||
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    if (!quote)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        // Inside double quotes these four characters need a backslash. Example: `a\b` becomes
        // `"a\\b"`, which escapedValue then writes as `"a\\\\b"`.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}
