#include "platform/BrowserProcess.h"

#include "platform/X11Support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace BrowserProcess {

namespace {

QString textProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
    const xcb_atom_t utf8 = X11Support::atom(c, "UTF8_STRING");
    for (const auto& [property, type] :
         {std::pair{X11Support::atom(c, name), utf8},
          std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        const auto reply = X11Support::reply(
            xcb_get_property_reply, c, xcb_get_property(c, 0, window, property, type, 0, 4096));
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
    }
    return {};
}

// "--name=value" or "--name value".
QString option(const QStringList& arguments, const QString& name, bool* present) {
    const QString prefix = name + QLatin1Char('=');
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(prefix)) {
            *present = true;
            return arguments[i].mid(prefix.size());
        }
        if (arguments[i] == name && i + 1 < arguments.size()) {
            *present = true;
            return arguments[i + 1];
        }
    }
    *present = false;
    return {};
}

// Where a browser keeps its profile when not told otherwise.
QString defaultProfile(const QString& program, const QString& configHome) {
    const QString name = QFileInfo(program).fileName();
    if (name.contains(QLatin1String("chrome")))
        return configHome + QStringLiteral("/google-chrome");
    return configHome + QStringLiteral("/chromium");
}

} // namespace

std::optional<WindowInfo> x11WindowInfo(quint32 window) {
    xcb_connection_t* c = X11Support::qtConnection();
    if (!c || !window)
        return std::nullopt;
    const auto geometry = X11Support::reply(xcb_get_geometry_reply, c, xcb_get_geometry(c, window));
    if (!geometry)
        return std::nullopt;
    const auto place =
        X11Support::reply(xcb_translate_coordinates_reply, c,
                          xcb_translate_coordinates(c, window, geometry->root, 0, 0));
    if (!place)
        return std::nullopt;
    WindowInfo info;
    if (const auto pid = X11Support::property(c, window, X11Support::atom(c, "_NET_WM_PID"),
                                              XCB_ATOM_CARDINAL, 1))
        info.pid = *static_cast<const quint32*>(xcb_get_property_value(pid.get()));
    info.title = textProperty(c, window, "_NET_WM_NAME");
    info.area = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
    return info;
}

QStringList commandLine(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    return splitCommandLine(file.readAll());
}

QStringList splitCommandLine(const QByteArray& cmdline) {
    QStringList arguments;
    for (const QByteArray& part : cmdline.split('\0'))
        if (!part.isEmpty())
            arguments << QString::fromLocal8Bit(part);
    if (arguments.size() != 1 || !arguments.front().contains(QLatin1String(" -")))
        return arguments;
    // A program path or a value may hold spaces of its own; an option
    // rarely starts after one.
    static const QRegularExpression optionStart(QStringLiteral("\\s+(?=-)"));
    return arguments.front().split(optionStart, Qt::SkipEmptyParts);
}

QDateTime startTime(qint64 pid) {
    // Field 22 of /proc/PID/stat, in clock ticks since the boot; the
    // command's name before it may hold spaces and parentheses.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile system(QStringLiteral("/proc/stat"));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return {};
    const qint64 ticks = fields[19].toLongLong();
    for (const QByteArray& entry : system.readAll().split('\n'))
        if (entry.startsWith("btime "))
            return QDateTime::fromSecsSinceEpoch(entry.mid(6).trimmed().toLongLong())
                .addMSecs(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
    return {};
}

int devToolsPort(const QStringList& arguments, const QString& configHome,
                 const QDateTime& started) {
    bool present = false;
    // From a joined command line the value may run on into the arguments
    // that are not options (the address to open): the number comes first.
    const QString port = option(arguments, QStringLiteral("--remote-debugging-port"), &present)
                             .section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int number = port.toInt(&ok);
    if (present && (!ok || number < 0 || number > 65535))
        return 0;
    if (present && number > 0)
        return number;
    if (!present && !started.isValid())
        return 0;
    // The browser chose a port, or was told to listen from within: it wrote
    // it to its profile folder.
    bool given = false;
    const QString profile = option(arguments, QStringLiteral("--user-data-dir"), &given);
    QStringList folders;
    if (given && !profile.isEmpty()) {
        // Joined, the folder's own spaces cannot be told from the ones
        // before the address: the longest that holds the file wins.
        folders << profile;
        for (qsizetype space = profile.lastIndexOf(QLatin1Char(' ')); space > 0;
             space = profile.lastIndexOf(QLatin1Char(' '), space - 1))
            folders << profile.left(space);
    } else {
        folders << defaultProfile(arguments.value(0).section(QLatin1Char(' '), 0, 0), configHome);
    }
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QStringLiteral("DevToolsActivePort"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (!present && QFileInfo(path).lastModified() < started.addSecs(-1))
            return 0;
        const int written = QString::fromLatin1(file.readLine()).trimmed().toInt(&ok);
        return ok && written > 0 && written <= 65535 ? written : 0;
    }
    return 0;
}

QList<QJsonObject> candidatePages(const QJsonArray& targets, const QString& windowTitle) {
    QList<QJsonObject> pages;
    for (const QJsonValue& value : targets) {
        const QJsonObject target = value.toObject();
        if (target.value(QStringLiteral("type")).toString() != QLatin1String("page"))
            continue;
        const QString url = target.value(QStringLiteral("url")).toString();
        if (url.startsWith(QLatin1String("devtools://")))
            continue;
        const QString title = target.value(QStringLiteral("title")).toString();
        // The window shows "<title> - <browser name>"; a page without a
        // title is shown by its address.
        const bool shown = windowTitle == title ||
                           (windowTitle.startsWith(title + QStringLiteral(" - ")) &&
                            !windowTitle.mid(title.size() + 3).contains(QStringLiteral(" - ")));
        if (shown)
            pages << target;
    }
    return pages;
}

} // namespace BrowserProcess
