/*
 * Keeps fake windows in one list ordered bottom to top and answers every query by walking that
 * list and its parent links.
 */
#include "platform/FakeWindowSystem.h"

void FakeWindowSystem::removeWindow(quint32 id) {
    // Children go with their parent, as on X11.
    QList<quint32> gone{id};
    // `gone` grows while it is walked, so grandchildren are collected too; an index loop stays
    // valid as it grows.
    for (qsizetype i = 0; i < gone.size(); ++i) {
        for (const Window& window : std::as_const(m_windows)) {
            if (window.parent == gone[i])
                gone << window.id;
        }
    }
    m_windows.removeIf([&gone](const Window& window) { return gone.contains(window.id); });
}

quint32 FakeWindowSystem::windowAt(const QPoint& point, quint32 ignore) {
    quint32 parent = 0;
    quint32 found = 0;
    for (;;) {
        quint32 next = 0;
        // Searched from the end, topmost first, among the current level only. Skipping `ignore`
        // also hides every window inside it.
        for (auto it = m_windows.crbegin(); it != m_windows.crend() && !next; ++it) {
            if (it->parent == parent && it->id != ignore && outer(*it).contains(point))
                next = it->id;
        }
        if (!next)
            return found;
        // The search then descends into this window's children. A top-level window hit on its
        // frame but outside its rectangle ends the descent.
        found = next;
        parent = next;
        // On the frame of a top-level window but outside the window: the
        // window itself.
        if (!find(next)->parent && !find(next)->rect.contains(point))
            return found;
    }
}

std::optional<QRect> FakeWindowSystem::frameRect(quint32 window) {
    const Window* w = find(window);
    if (!w)
        return std::nullopt;
    // A child's frame is its own rectangle.
    return outer(*w);
}

QString FakeWindowSystem::windowClass(quint32 window) {
    // Climbs parents until one has a class; find(0) returns null and ends the climb above a
    // top-level window.
    for (const Window* w = find(window); w; w = find(w->parent)) {
        if (!w->windowClass.isEmpty())
            return w->windowClass;
    }
    return QString();
}

const FakeWindowSystem::Window* FakeWindowSystem::find(quint32 id) const {
    if (id == 0)
        return nullptr;
    for (const Window& window : m_windows) {
        if (window.id == id)
            return &window;
    }
    return nullptr;
}

QRect FakeWindowSystem::outer(const Window& window) const {
    return window.parent || window.frame.isEmpty() ? window.rect : window.frame;
}
