#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

// What the captures ask of the window system.  Windows are X11 window ids;
// 0 means none.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The window that has the focus (the client window, not the frame the
    // window manager puts around it); 0 when none.
    virtual quint32 activeWindow() = 0;
    virtual QPoint pointer() = 0;
    // The deepest window under the point, child windows included, looking
    // through `ignore` (the picker's own frame); 0 when only the desktop.
    virtual quint32 windowAt(const QPoint& point, quint32 ignore = 0) = 0;
    // The window's rectangle on the screen.  For a top-level window it
    // includes the frame and title bar of the window manager; for a child
    // window it is its own area.  Nothing when the window is gone.
    virtual std::optional<QRect> frameRect(quint32 window) = 0;
    // The class part of WM_CLASS (e.g. "Chromium"), of the window or of
    // the top-level window it belongs to; empty when none.
    virtual QString windowClass(quint32 window) = 0;
    // False where the system tells a program nothing of other programs'
    // windows (Wayland): the calls above then find no window.
    virtual bool listsWindows() const { return true; }
};

// The X11 window system (EWMH); null off X11.
std::unique_ptr<WindowSystem> createX11WindowSystem();
