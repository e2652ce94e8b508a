#pragma once

#include "capture/StripMatcher.h"

#include <QImage>
#include <QObject>
#include <QRect>

class ScreenSource;
class QTimer;

// The whole page of a browser window that offers no DevTools port: the
// window is scrolled with synthetic wheel turns, each view is grabbed from
// the screen once it stops moving, and the rows that came in are appended,
// found by matching them against the previous grab.  What does not move
// (the browser's bars, fixed headers and footers) is left out, as is the
// scroll bar.  The page is first taken to its top and afterwards back to
// where the user had it.  Asynchronous: `finished` or `failed` follows.
class ScrollStitchCapture : public QObject {
    Q_OBJECT
public:
    static constexpr int ClicksPerStep = 2;

    // `windowArea`: the browser window on the screen; the pointer goes
    // over it for the wheel turns and comes back afterwards.
    ScrollStitchCapture(ScreenSource& screen, const QRect& windowArea, QObject* parent = nullptr);
    ~ScrollStitchCapture() override;

    void start();
    int steps() const { return m_steps; }

Q_SIGNALS:
    void finished(const QImage& page);
    void failed(const QString& error);

private:
    using Next = void (ScrollStitchCapture::*)();
    QImage grab() const;
    // Waits until two grabs in a row are the same (smooth scrolling has
    // ended), then goes on with `next`; m_view holds that grab.
    void settle(Next next);
    void onSettleTick();
    void towardsTop();
    void downwards();
    void appendFirst(const StripMatcher::Band& band, int shift);
    void backToTop();
    void backToStart();
    void done();
    void fail(const QString& error);

    ScreenSource& m_screen;
    QRect m_area;
    QTimer* m_timer = nullptr;
    Next m_next = nullptr;
    int m_ticks = 0;
    int m_still = 0;
    int m_clicksBack = 0;
    int m_corrections = 0;
    QList<quint64> m_startHashes; // the view the user left
    QPoint m_savedPointer;

    QImage m_view;
    QList<quint64> m_viewHashes;
    QImage m_previous;
    QList<quint64> m_previousHashes;
    int m_upDistance = 0; // how far the user had scrolled, in pixels
    StripMatcher::Band m_band;
    int m_width = 0;
    double m_pixelsPerClick = 0;
    QImage m_page;
    int m_height = 0;
    int m_steps = 0;
};
