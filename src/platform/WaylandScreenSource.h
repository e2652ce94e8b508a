#pragma once

#include "platform/DesktopShot.h"
#include "platform/ScreenSource.h"

#include <QElapsedTimer>

// The screen of a Wayland session: a program cannot read screen
// rectangles there, so each grab takes a picture of the whole desktop the
// first way that works here (see DesktopShooter) and copies the asked
// area out of it.  One capture grabs every monitor in turn: the picture
// is kept for a moment so that they all come from the same one.
class WaylandScreenSource final : public ScreenSource {
public:
    explicit WaylandScreenSource(QList<DesktopShooter> shooters);

    // The screens Qt knows (the compositor's logical layout).
    QList<QRect> monitors() const override;
    QRect virtualDesktop() const override;
    bool grabInto(QImage& target, const QPoint& at, const QRect& area) override;
    QString lastError(bool* cancelled = nullptr) const override;

    // The ways tried, in order, for the log.
    QStringList ways() const;
    // Takes monitors from here instead of from Qt (tests).
    void setMonitors(const QList<QRect>& monitors) { m_monitors = monitors; }

    // Copies `area` of the desktop `desktop` out of `shot`, which shows all
    // of it (at a higher scale when the screens are scaled), into `target`
    // at `at`, clipped to both.
    static void copyArea(const QImage& shot, const QRect& desktop, QImage& target, const QPoint& at,
                         const QRect& area);

private:
    // The desktop's picture, taken now unless one was taken a moment ago.
    const QImage* shot();

    QList<DesktopShooter> m_shooters;
    QList<QRect> m_monitors;
    QImage m_shot;
    QElapsedTimer m_shotAge;
    QString m_error;
    bool m_cancelled = false;
};
