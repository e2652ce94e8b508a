#pragma once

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

// The DevTools port of a browser started with `arguments`: the number of
// --remote-debugging-port, or for port 0 the one the browser wrote to
// DevToolsActivePort in its profile folder (--user-data-dir, else the
// default profile under `configHome`).  0 when the browser listens on none.
int devToolsPort(const QStringList& arguments, const QString& configHome);

// The page targets of /json/list that the window may show: those whose
// title is the window's title without the browser's " - Name" ending, in
// the browser's order (most recently shown first).  Browser-internal
// targets and pages of other titles are left out.
QList<QJsonObject> candidatePages(const QJsonArray& targets, const QString& windowTitle);

} // namespace BrowserProcess
