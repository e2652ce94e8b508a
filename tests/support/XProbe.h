#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

struct xcb_connection_t;

// Looks at the test X session from outside, with a connection of its own,
// the way the window manager or another program sees it: which windows are
// shown, what the window manager made of them, who has the keyboard.  Used
// from in-process widget tests (pass QWidget::winId()) and from tests that
// drive the real program.
class XProbe {
public:
    // Connects to `display`; empty means the test session's display.
    explicit XProbe(const QString& display = {});
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool connected() const { return m_connection != nullptr; }

    // Returns once the X server has handled every request sent so far, by
    // us or by a program that has since exited (xdotool), and the window
    // manager has handled every event it got before: it answers a request of
    // ours (a frame-extents request for a window it does not manage), and it
    // works through its events in order.  False when the window manager did
    // not answer within `timeoutMs` (then only the server is known to be done).
    bool syncWithWindowManager(int timeoutMs = 2000);

    // ICCCM WM_STATE, as the window manager keeps it on a client window.
    enum class WmState { Absent = -1, Withdrawn = 0, Normal = 1, Iconic = 3 };
    WmState wmState(quint32 window) const;
    // Shown on the screen (mapped, and every ancestor mapped).
    bool viewable(quint32 window) const;
    // A window the window manager leaves alone (menus, tooltips, pickers).
    bool overrideRedirect(quint32 window) const;
    // The window it sits in (the root for a top-level not framed).
    quint32 parent(quint32 window) const;
    quint32 root() const { return m_root; }
    // The window manager took the window over: WM_STATE Normal, inside its
    // frame, and shown.  Only then does it act on requests about the window
    // (minimize, activate); before, such a request is silently lost.
    bool managed(quint32 window) const;
    // WM_STATE Iconic, or _NET_WM_STATE_HIDDEN.
    bool minimized(quint32 window) const;
    // Whether _NET_WM_STATE holds the atom of that name ("_NET_WM_STATE_MAXIMIZED_VERT").
    bool hasNetWmState(quint32 window, const char* state) const;

    QString title(quint32 window) const; // _NET_WM_NAME, else WM_NAME
    qint64 pid(quint32 window) const;    // _NET_WM_PID, or 0
    // Its area on the screen (without the window manager's frame).
    QRect area(quint32 window) const;
    // The window the window manager calls active (_NET_ACTIVE_WINDOW).
    quint32 activeWindow() const;
    // The window that has the X input focus.
    quint32 inputFocus() const;
    // The top-level windows of a process, as its toolkit labels them with
    // _NET_WM_PID: client windows, menus, tray icons; viewable ones only when
    // asked.  In stacking order, bottom first.
    QList<quint32> windowsOf(qint64 pid, bool viewableOnly = true) const;
    // Whether _NET_WM_WINDOW_TYPE holds the atom of that name
    // ("_NET_WM_WINDOW_TYPE_POPUP_MENU").
    bool hasWindowType(quint32 window, const char* type) const;

    // Some program holds the keyboard grab, as an open menu does: keys go to
    // it wherever the focus is.  Tells by trying to grab it for an instant.
    bool keyboardGrabbed() const;

    // The screen's pixels in `area` (the whole screen when empty) as RGB32:
    // what any other program reading the screen gets.
    QImage grab(const QRect& area = {}) const;

    quint32 atom(const char* name) const;

private:
    QList<quint32> atomList(quint32 window, const char* property) const;

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_syncWindow = 0;
};

// Waits until the window manager manages `window` (see XProbe::managed).
// Send window-manager requests such as `xdotool windowminimize` only after.
::testing::AssertionResult waitUntilManaged(quint32 window, int timeoutMs = 10000);

// Waits until the window manager shows `window` minimized (XProbe::minimized).
::testing::AssertionResult waitUntilMinimized(quint32 window, int timeoutMs = 10000);
