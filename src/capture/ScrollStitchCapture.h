#pragma once

#include "capture/StripMatcher.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>

class ScreenSource;
class QTimer;

// The whole page of a browser window that offers no DevTools port: the
// window is scrolled with synthetic wheel turns, each view is grabbed from
// the screen once the scroll has landed, and the rows that came in are
// appended, found by matching them against the previous grab.  What stays
// in place while the page scrolls is left out of the matching: a fixed
// header goes to the top of the picture once, a sticky footer to its
// bottom once, and the browser's bars, the scroll bar and the window's
// border not at all.  The page is first taken to its top and afterwards
// back to where the user had it.  Asynchronous: `finished` or `failed`
// follows.
class ScrollStitchCapture : public QObject {
    Q_OBJECT
public:
    // The first turn down, which measures how far one click scrolls;
    // later ones are as long as a good part of the view allows.
    static constexpr int ClicksPerStep = 2;

    // `windowArea`: the browser window on the screen; the pointer goes
    // over it for the wheel turns and comes back afterwards.  A part off
    // the screen cannot be copied.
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
    // Turns the wheel, waits until the scroll has landed (or, when the page
    // did not move at all, for a while), then goes on with `next`:
    // m_previous holds the view before the turn, m_view the one after.
    // `expected`: the rows the turn should move, 0 when not known.  A
    // `probe` follows a turn that showed nothing and must move the page:
    // it waits much longer.
    void turn(bool down, int clicks, int expected, Next next, bool probe = false);
    void onSettleTick();
    bool moved() const { return m_viewHashes != m_previousHashes; }
    // The page moved towards its end (its content up).
    bool movedDown() const;
    void towardsTop();
    void afterTopProbe();
    void downwards();
    void afterEndProbe();
    void appendFirst(int shift);
    void append(int shift);
    int nextClicks() const;
    // The picture, from the views at the top and at the end (`last`).
    void compose(const QImage& last);
    void backToStart();
    void done();
    void fail(const QString& error);

    ScreenSource& m_screen;
    QRect m_area; // what the screen shows of the window
    QTimer* m_timer = nullptr;
    Next m_next = nullptr;
    QElapsedTimer m_sinceTurn;
    bool m_down = true;
    int m_expected = 0;
    bool m_started = false; // the view changed since the turn
    int m_still = 0;
    qint64 m_slowestStart = 0; // the longest a turn took to show, in ms
    bool m_probe = false;
    int m_turnsBack = -1; // how many turns the way back may still take
    QImage m_startView;   // the view the user left
    QPoint m_savedPointer;

    QImage m_view;
    QList<quint64> m_viewHashes;
    QImage m_previous;
    QList<quint64> m_previousHashes;
    QImage m_firstView; // at the top of the page
    StripMatcher::Band m_band;
    StripMatcher::Columns m_columns;
    double m_pixelsPerClick = 0;
    QImage m_content; // the moving band of the page, top to bottom
    int m_height = 0;
    int m_scrolled = 0; // from the top of the page, in pixels
    QImage m_page;
    int m_steps = 0;
};
