#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// What the desktop tells about the browser behind a window, and how its
// DevTools port is found from that.
namespace BrowserProcess {

struct WindowInfo {
    qint64 pid = 0; // _NET_WM_PID: the browser's main process
    QString title;  // "<page title> - Chromium"
    QRect area;     // the window on the screen, without the window manager's frame
};

// Reads the window's process, title and area from the X server; nothing
// off X11 or when the window is gone.
std::optional<WindowInfo> x11WindowInfo(quint32 window);

// The process's arguments from /proc; empty when it is gone.
QStringList commandLine(qint64 pid);

// The arguments in the contents of /proc/PID/cmdline.  Chromium overwrites
// its own with one string, the arguments joined by spaces: that one is cut
// again before each space that starts an option.
QStringList splitCommandLine(const QByteArray& cmdline);

// When the process started; invalid when it is gone.
QDateTime startTime(qint64 pid);

// The DevTools port of a browser started with `arguments`: the number of
// --remote-debugging-port, else the one the browser wrote to
// DevToolsActivePort in its profile folder (--user-data-dir, else the
// default profile under `configHome`), which it does for port 0 and for
// debugging turned on from within.  Without the option, the file counts
// only when written since `started`: an older one is left from an earlier
// run.  0 when the browser listens on none.
int devToolsPort(const QStringList& arguments, const QString& configHome,
                 const QDateTime& started = {});

// The page targets of /json/list that the window may show: those whose
// title is the window's title without the browser's " - Name" ending, in
// the browser's order (most recently shown first).  Browser-internal
// targets and pages of other titles are left out.
QList<QJsonObject> candidatePages(const QJsonArray& targets, const QString& windowTitle);

} // namespace BrowserProcess
