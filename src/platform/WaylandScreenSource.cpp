/*
 * Serves Wayland grabs from one whole-desktop picture. shot() tries each shooter in order and
 * keeps the first picture taken for ShotLifetimeMs. grabInto then copies the asked area out of it
 * through copyArea, which scales when the picture is larger than the logical layout. A failed
 * attempt leaves its joined reasons and the cancel flag for lastError.
 */
#include "platform/WaylandScreenSource.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
// Long enough for the grabs of one capture, short enough that the next
// capture never shows an old desktop.
constexpr qint64 ShotLifetimeMs = 400;
} // namespace

WaylandScreenSource::WaylandScreenSource(QList<DesktopShooter> shooters)
    : m_shooters(std::move(shooters)) {}

QList<QRect> WaylandScreenSource::monitors() const {
    // Monitors set through setMonitors win over the screens Qt reports.
    if (!m_monitors.isEmpty())
        return m_monitors;
    QList<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects << screen->geometry();
    return rects;
}

QRect WaylandScreenSource::virtualDesktop() const {
    QRect all;
    for (const QRect& monitor : monitors())
        all |= monitor;
    return all;
}

QStringList WaylandScreenSource::ways() const {
    QStringList names;
    for (const DesktopShooter& shooter : m_shooters)
        names << shooter.name;
    return names;
}

QString WaylandScreenSource::lastError(bool* cancelled) const {
    if (cancelled)
        *cancelled = m_cancelled;
    return m_error;
}

const QImage* WaylandScreenSource::shot() {
    // A picture under 400 ms old is reused, so the grabs of each monitor in one capture share it.
    if (!m_shot.isNull() && m_shotAge.isValid() && m_shotAge.elapsed() < ShotLifetimeMs)
        return &m_shot;
    m_shot = QImage();
    m_cancelled = false;
    QStringList reasons;
    for (const DesktopShooter& shooter : m_shooters) {
        DesktopShot taken = shooter.take();
        if (taken.status == DesktopShot::Status::Taken) {
            m_shot = std::move(taken.image);
            m_shotAge.start();
            m_error.clear();
            return &m_shot;
        }
        reasons << taken.why;
        // A refusal in the desktop's dialog stops the search; later ways are not tried.
        if (taken.status == DesktopShot::Status::Cancelled) {
            m_cancelled = true;
            break;
        }
    }
    // The reasons are empty only when there are no shooters at all.
    m_error = reasons.isEmpty()
                  ? QStringLiteral("this desktop offers no way to capture the screen (neither the "
                                   "screenshot portal nor grim)")
                  : reasons.join(QStringLiteral("; "));
    return nullptr;
}

bool WaylandScreenSource::grabInto(QImage& target, const QPoint& at, const QRect& area) {
    const QImage* picture = shot();
    if (!picture)
        return false;
    copyArea(*picture, virtualDesktop(), target, at, area);
    return true;
}

void WaylandScreenSource::copyArea(const QImage& shot, const QRect& desktop, QImage& target,
                                   const QPoint& at, const QRect& area) {
    const QRect visible = area & desktop;
    if (visible.isEmpty() || desktop.isEmpty())
        return;
    // Scaled screens: the picture has more pixels than the layout.
    const qreal sx = qreal(shot.width()) / desktop.width();
    const qreal sy = qreal(shot.height()) / desktop.height();
    // Example: desktop (0,0,1920×1080) and area (-100,0,300×200) give visible (0,0,200×200), drawn
    // at `at` + (100,0).
    const QRect to(at + (visible.topLeft() - area.topLeft()), visible.size());
    const QRect local = visible.translated(-desktop.topLeft());
    QPainter painter(&target);
    // Source mode replaces the target's pixels instead of blending over what was there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (qFuzzyCompare(sx, 1.0) && qFuzzyCompare(sy, 1.0)) {
        painter.drawImage(to.topLeft(), shot, local);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF from(local.x() * sx, local.y() * sy, local.width() * sx, local.height() * sy);
    painter.drawImage(QRectF(to), shot, from);
}
