#pragma once

#include "platform/WindowSystem.h"

#include <QList>
#include <QSet>

#include <xcb/xcb.h>

// Windows of an X server through EWMH and ICCCM properties: the client
// windows carry WM_STATE, the window manager's frames around them do not,
// and the clients carry _NET_FRAME_EXTENTS with the frame's size.
class X11WindowSystem final : public WindowSystem {
public:
    // The connection must outlive this object.
    X11WindowSystem(xcb_connection_t* connection, int screenNumber);

    quint32 activeWindow() override;
    QPoint pointer() override;
    // Over a client window, the deepest of it and its children under the
    // point; over the frame the window manager draws around a client (the
    // title bar, the borders), the client; over a window without a client
    // (a menu, a panel), the deepest window.  `ignore` is looked through
    // with its children and, for a client, the frame around it.
    quint32 windowAt(const QPoint& point, quint32 ignore = 0) override;
    std::optional<QRect> frameRect(quint32 window) override;
    QString windowClass(quint32 window) override;

private:
    xcb_window_t parentOf(xcb_window_t window);
    QList<bool> haveWmState(const QList<xcb_window_t>& windows);
    xcb_window_t clientBelow(xcb_window_t frame);
    QSet<xcb_window_t> windowsToSkip(xcb_window_t ignore);
    xcb_window_t visibleChildAt(xcb_window_t parent, const QPoint& point,
                                const QSet<xcb_window_t>& skip);

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_wmState = 0;
    xcb_atom_t m_activeWindow = 0;
    xcb_atom_t m_frameExtents = 0;
};
