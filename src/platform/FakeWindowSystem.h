#pragma once

#include "platform/WindowSystem.h"

#include <QList>

// Made-up windows for tests.  Top-level windows have a frame (the window
// manager's, by default just the window's own rectangle) and may have
// children; windows added later lie above earlier ones.  windowAt() answers
// as the X11 one does: the deepest window under the point, the client when
// the point is on its frame only.
class FakeWindowSystem final : public WindowSystem {
public:
    struct Window {
        quint32 id = 0;
        QRect rect;         // on the screen
        QRect frame;        // top-level windows: with the frame; empty: rect
        quint32 parent = 0; // 0 for a top-level window
        QString windowClass;
    };

    void addWindow(const Window& window) { m_windows << window; }
    void removeWindow(quint32 id);
    void setActiveWindow(quint32 id) { m_active = id; }
    void setPointer(const QPoint& point) { m_pointer = point; }
    // As on Wayland: no window is ever found.
    void setListsWindows(bool lists) { m_listsWindows = lists; }

    quint32 activeWindow() override { return m_active; }
    QPoint pointer() override { return m_pointer; }
    quint32 windowAt(const QPoint& point, quint32 ignore = 0) override;
    std::optional<QRect> frameRect(quint32 window) override;
    QString windowClass(quint32 window) override;
    bool listsWindows() const override { return m_listsWindows; }

private:
    const Window* find(quint32 id) const;
    QRect outer(const Window& window) const;

    QList<Window> m_windows;
    quint32 m_active = 0;
    QPoint m_pointer;
    bool m_listsWindows = true;
};
