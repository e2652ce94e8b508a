/*
 * Maps physical pixel rectangles to Qt logical geometry from a list of screens, each a logical
 * rectangle and its device pixel ratio. A screen's physical area keeps its logical top-left and
 * scales only its size. toLogical and ratioFor pick the screen holding a rectangle's centre, else
 * its top-left. The static helpers work inside one window, needing only its ratio.
 */
#include "capture/ScreenScaling.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

ScreenScaling::ScreenScaling(QList<Screen> screens)
    : m_screens(std::move(screens)) {}

ScreenScaling ScreenScaling::ofApplication() {
    QList<Screen> screens;
    // Without a QGuiApplication the list stays empty, so toLogical returns its input and ratioFor
    // gives 1.
    if (qGuiApp) {
        for (const QScreen* screen : QGuiApplication::screens())
            screens << Screen{screen->geometry(), screen->devicePixelRatio()};
    }
    return ScreenScaling(std::move(screens));
}

QRect ScreenScaling::physicalArea(const Screen& screen) {
    // For example, 1280x720 at ratio 1.5 covers 1920x1080 physical pixels from the same corner.
    return QRect(screen.logical.topLeft(), QSize(qRound(screen.logical.width() * screen.ratio),
                                                 qRound(screen.logical.height() * screen.ratio)));
}

const ScreenScaling::Screen* ScreenScaling::screenAt(QPoint physical) const {
    // Where areas overlap, the first screen in list order wins.
    for (const Screen& screen : m_screens)
        if (physicalArea(screen).contains(physical))
            return &screen;
    return nullptr;
}

const ScreenScaling::Screen* ScreenScaling::screenFor(const QRect& physical) const {
    if (const Screen* screen = screenAt(physical.center()))
        return screen;
    return screenAt(physical.topLeft());
}

QRect ScreenScaling::toLogical(const QRect& physical) const {
    const Screen* screen = screenFor(physical);
    if (!screen || screen->ratio == 1)
        return physical;
    const QPoint origin = screen->logical.topLeft();
    // Only the offset from the screen's origin is scaled: physical (300,150) on a screen at (0,0),
    // ratio 1.5, gives (200,100).
    const QPointF offset = QPointF(physical.topLeft() - origin) / screen->ratio;
    return QRect(origin + offset.toPoint(), QSize(qRound(physical.width() / screen->ratio),
                                                  qRound(physical.height() / screen->ratio)));
}

qreal ScreenScaling::ratioFor(const QRect& physical) const {
    const Screen* screen = screenFor(physical);
    return screen ? screen->ratio : 1;
}

QPoint ScreenScaling::toPhysical(QPointF local, qreal ratio) {
    return QPoint(int(std::lround(local.x() * ratio)), int(std::lround(local.y() * ratio)));
}

QRect ScreenScaling::coveringLogical(const QRect& physical, qreal ratio) {
    if (ratio == 1)
        return physical;
    const int left = int(std::floor(physical.left() / ratio));
    const int top = int(std::floor(physical.top() / ratio));
    // Right and bottom edges are exclusive before ceil: left 1, width 2, ratio 1.5 gives logical
    // columns 0 to 1.
    const int right = int(std::ceil((physical.left() + physical.width()) / ratio));
    const int bottom = int(std::ceil((physical.top() + physical.height()) / ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
