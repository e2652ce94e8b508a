/*
 * Reports today's screen geometry: each screen's area with the primary's first, and the virtual
 * desktop rectangle, or a given fallback when Qt has no primary screen.
 */
#include "settings/ScreenAreas.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenAreas {

QList<QRect> screens() {
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->geometry());
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->geometry());
    return areas;
}

QRect desktop(const QRect& fallback) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The virtual geometry covers every screen of the primary's virtual desktop.
    return screen ? screen->virtualGeometry() : fallback;
}

} // namespace ScreenAreas
