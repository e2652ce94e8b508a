#pragma once

#include <QList>
#include <QPointF>
#include <QRect>

// Where physical pixels (what X11 grabs and reports) lie in Qt's logical
// coordinates.  Qt scales each screen by its own device pixel ratio and
// keeps the screen's top-left corner where the display server has it; a
// top-level window is scaled by the ratio of the screen it sits on.
class ScreenScaling {
public:
    struct Screen {
        QRect logical; // QScreen::geometry()
        qreal ratio = 1;
    };

    explicit ScreenScaling(QList<Screen> screens = {});
    // The screens of the running application.
    static ScreenScaling ofApplication();

    // The screen's area in physical pixels.
    static QRect physicalArea(const Screen& screen);
    // The screen whose physical area holds `point`; nullptr for none.
    const Screen* screenAt(QPoint physical) const;
    // The geometry to give a top-level window so that it covers `physical`:
    // scaled by the screen that holds the rectangle's centre, which is
    // where Qt then puts the window.  Unchanged where no screen holds it.
    QRect toLogical(const QRect& physical) const;
    // The ratio of the window that toLogical(physical) places.
    qreal ratioFor(const QRect& physical) const;

    // The physical pixel under a logical point of a window scaled by
    // `ratio`, counted from the window's top-left corner.  Qt divided the
    // whole pixels the server reported; rounding undoes that exactly, also
    // at ratios such as 1.5.
    static QPoint toPhysical(QPointF local, qreal ratio);
    // The smallest logical rectangle of such a window that covers
    // `physical` (counted from the window's corner).
    static QRect coveringLogical(const QRect& physical, qreal ratio);

private:
    const Screen* screenFor(const QRect& physical) const;

    QList<Screen> m_screens;
};
