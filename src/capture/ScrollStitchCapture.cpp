#include "capture/ScrollStitchCapture.h"

#include "platform/ScreenSource.h"
#include "platform/X11SyntheticInput.h"

#include <QTimer>

#include <cstring>

namespace {

// How often the view is grabbed while a turn lands.
constexpr int SettleTickMs = 20;
// A turn whose length is not known yet has landed once this many grabs in
// a row showed the same; one of known length as soon as it has moved that
// far and held for a grab.
constexpr int StillTicks = 5;
// A page that keeps changing (an animation) is taken as it is after this.
constexpr qint64 SettleMostMs = 6000;
// How long a turn may show nothing before a probe is sent after it: a
// multiple of the longest a turn took to show so far.  The probe, not the
// time, tells the page's end from a busy browser.
constexpr qint64 QuietFirstMs = 300;
constexpr qint64 QuietLeastMs = 150;
constexpr qint64 QuietMostMs = 3000;
constexpr int QuietPerStart = 3;
// How long a probe may show nothing: only a page that cannot scroll at
// all, or a browser that hangs, takes that long.
constexpr qint64 ProbePatienceMs = 15000;
// Up to the top in long turns: nothing is copied on the way.
constexpr int ClicksUp = 10;
// A step down moves this part of the moving band at most, so a grab taken
// before the browser's smooth scroll ended still matches the next one.
constexpr double StepPartOfBand = 0.6;
// The scroll bar at the right edge moves on its own.
constexpr int ScrollBarMargin = 24;
// Back in turns of at most this part of the band: the browser drops part
// of a turn much longer than a view.
constexpr double BackPartOfBand = 0.9;
constexpr int MostCorrections = 4;

QList<quint64> hashesOf(const QImage& image, int left, int top, int width, int height) {
    return StripMatcher::rowHashes(image.copy(left, top, width, height), 0);
}

} // namespace

ScrollStitchCapture::ScrollStitchCapture(ScreenSource& screen, const QRect& windowArea,
                                         QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_area(windowArea & screen.virtualDesktop())
    , m_timer(new QTimer(this)) {
    m_timer->setInterval(SettleTickMs);
    connect(m_timer, &QTimer::timeout, this, &ScrollStitchCapture::onSettleTick);
}

ScrollStitchCapture::~ScrollStitchCapture() = default;

QImage ScrollStitchCapture::grab() const {
    QImage view(m_area.size(), QImage::Format_RGB32);
    view.fill(Qt::black);
    m_screen.grabInto(view, QPoint(0, 0), m_area);
    return view;
}

void ScrollStitchCapture::start() {
    if (!X11SyntheticInput::available() || m_area.isEmpty())
        return QTimer::singleShot(0, this, [this] {
            Q_EMIT failed(QStringLiteral("the window cannot be scrolled from here"));
        });
    m_savedPointer = X11SyntheticInput::pointer();
    // Over the page, below the browser's own bars.
    X11SyntheticInput::movePointer(
        QPoint(m_area.center().x(), m_area.top() + m_area.height() * 2 / 3));
    m_screen.prepareGrabs(m_area.size());
    m_view = grab();
    m_viewHashes = StripMatcher::rowHashes(m_view, ScrollBarMargin);
    m_startView = m_view;
    turn(false, ClicksUp, 0, &ScrollStitchCapture::towardsTop);
}

void ScrollStitchCapture::turn(bool down, int clicks, int expected, Next next, bool probe) {
    m_previous = m_view;
    m_previousHashes = m_viewHashes;
    m_next = next;
    m_down = down;
    m_expected = expected;
    m_started = false;
    m_probe = probe;
    m_still = 0;
    X11SyntheticInput::turnWheel(down, clicks);
    m_sinceTurn.start();
    m_timer->start();
}

void ScrollStitchCapture::onSettleTick() {
    const qint64 elapsed = m_sinceTurn.elapsed();
    QImage view = grab();
    QList<quint64> hashes = StripMatcher::rowHashes(view, ScrollBarMargin);
    m_still = hashes == m_viewHashes ? m_still + 1 : 0;
    m_view = std::move(view);
    m_viewHashes = std::move(hashes);
    if (!m_started && moved()) {
        m_started = true;
        m_slowestStart = qMax(m_slowestStart, elapsed);
    }
    bool landed = false;
    if (m_started) {
        landed = m_still >= StillTicks || elapsed >= SettleMostMs ||
                 (m_still >= 1 && m_expected > 0 &&
                  StripMatcher::upwardShift(m_down ? m_previousHashes : m_viewHashes,
                                            m_down ? m_viewHashes : m_previousHashes, m_band, 8,
                                            m_expected) == m_expected);
    } else {
        const qint64 quiet =
            m_probe ? ProbePatienceMs
            : m_slowestStart == 0
                ? QuietFirstMs
                : qBound(QuietLeastMs, QuietPerStart * m_slowestStart, QuietMostMs);
        landed = elapsed >= quiet;
    }
    if (!landed)
        return;
    m_timer->stop();
    (this->*m_next)();
}

bool ScrollStitchCapture::movedDown() const {
    return StripMatcher::upwardShift(m_previousHashes, m_viewHashes,
                                     StripMatcher::movingBand(m_previousHashes, m_viewHashes)) > 0;
}

void ScrollStitchCapture::towardsTop() {
    if (moved())
        return turn(false, ClicksUp, 0, &ScrollStitchCapture::towardsTop);
    // Still: at the top, or the browser has not got to the turn yet.  The
    // first step down is the probe: wheel turns are taken in order, so a
    // late turn up shows before it.
    turn(true, ClicksPerStep, 0, &ScrollStitchCapture::afterTopProbe, true);
}

void ScrollStitchCapture::afterTopProbe() {
    if (!moved()) { // a page that does not scroll: the view is all
        m_page = m_view;
        return done();
    }
    if (!movedDown())
        return turn(false, ClicksUp, 0, &ScrollStitchCapture::towardsTop);
    m_firstView = m_previous;
    downwards();
}

void ScrollStitchCapture::downwards() {
    if (!moved()) // the end, or a busy browser: a turn back up tells
        return turn(false, 1, 0, &ScrollStitchCapture::afterEndProbe, true);
    if (m_band.isEmpty())
        m_band = StripMatcher::movingBand(m_previousHashes, m_viewHashes);
    const int shift =
        StripMatcher::upwardShift(m_previousHashes, m_viewHashes, m_band, 8, m_expected);
    if (shift <= 0)
        return fail(QStringLiteral("the page moved in a way the grabs do not match"));
    if (m_content.isNull())
        appendFirst(shift);
    append(shift);
    ++m_steps;
    m_scrolled += shift;
    const int clicks = nextClicks();
    turn(true, clicks, qRound(clicks * m_pixelsPerClick), &ScrollStitchCapture::downwards);
}

int ScrollStitchCapture::nextClicks() const {
    const int band = m_band.bottom - m_band.top;
    return qMax(1, int(StepPartOfBand * band / m_pixelsPerClick));
}

void ScrollStitchCapture::appendFirst(int shift) {
    m_pixelsPerClick = double(shift) / ClicksPerStep;
    m_columns = StripMatcher::pageColumns(m_previous, m_view, m_band, shift);
    const int width = m_columns.right - m_columns.left;
    m_content = QImage(width, (m_band.bottom - m_band.top) * 4, QImage::Format_RGB32);
    for (int y = m_band.top; y < m_band.bottom; ++y)
        std::memcpy(m_content.scanLine(y - m_band.top),
                    m_previous.constScanLine(y) + m_columns.left * 4, std::size_t(width) * 4);
    m_height = m_band.bottom - m_band.top;
}

void ScrollStitchCapture::append(int shift) {
    const int width = m_content.width();
    if (m_height + shift > m_content.height()) {
        QImage bigger(width, qMax(m_height + shift, m_content.height() * 2), QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y)
            std::memcpy(bigger.scanLine(y), m_content.constScanLine(y), std::size_t(width) * 4);
        m_content = std::move(bigger);
    }
    // The rows that came in at the bottom of the moving band.
    const int top = m_band.bottom - shift;
    for (int y = 0; y < shift; ++y)
        std::memcpy(m_content.scanLine(m_height + y),
                    m_view.constScanLine(top + y) + m_columns.left * 4, std::size_t(width) * 4);
    m_height += shift;
}

void ScrollStitchCapture::afterEndProbe() {
    // The turn down came late and moved the page before the probe did.
    if (moved() && movedDown())
        return downwards();
    // The probe alone moved it (back up): the view before it is the end.
    compose(moved() ? m_previous : m_view);
    backToStart();
}

void ScrollStitchCapture::compose(const QImage& last) {
    // The page's area in the window is as high as the scroll bar's track,
    // which runs on beside the moving band.  What stayed still within it
    // above and below the band is the page's own: a fixed header, a
    // sticky footer.
    int header = 0, footer = 0;
    if (m_columns.track >= 0) {
        const int x = m_columns.track;
        const QRgb track = m_firstView.pixel(x, m_band.top);
        while (m_band.top - header > 0 && m_firstView.pixel(x, m_band.top - header - 1) == track)
            ++header;
        while (m_band.bottom + footer < last.height() &&
               last.pixel(x, m_band.bottom + footer) == track)
            ++footer;
    }
    const int width = m_content.width();
    const std::size_t bytes = std::size_t(width) * 4;
    m_page = QImage(width, header + m_height + footer, QImage::Format_RGB32);
    for (int y = 0; y < header; ++y)
        std::memcpy(m_page.scanLine(y),
                    m_firstView.constScanLine(m_band.top - header + y) + m_columns.left * 4, bytes);
    for (int y = 0; y < m_height; ++y)
        std::memcpy(m_page.scanLine(header + y), m_content.constScanLine(y), bytes);
    for (int y = 0; y < footer; ++y)
        std::memcpy(m_page.scanLine(header + m_height + y),
                    last.constScanLine(m_band.bottom + y) + m_columns.left * 4, bytes);
    m_content = m_content.copy(0, 0, width, m_height);
}

void ScrollStitchCapture::backToStart() {
    // The view is found in the page just copied: from where it is to where
    // the user left it, in as few turns as the browser takes in full.
    const int x = m_columns.left, w = m_content.width();
    const int top = m_band.top, h = m_band.bottom - m_band.top;
    const QList<quint64> page = StripMatcher::rowHashes(m_content, 0);
    const int start = qMax(0, StripMatcher::locate(hashesOf(m_startView, x, top, w, h), page));
    const int now = StripMatcher::locate(hashesOf(m_view, x, top, w, h), page);
    const int clicks = now < 0 ? 0 : qRound((now - start) / m_pixelsPerClick);
    const int most = qMax(1, int(BackPartOfBand * h / m_pixelsPerClick));
    if (m_turnsBack < 0)
        m_turnsBack = qAbs(clicks) / most + MostCorrections;
    if (clicks == 0 || m_turnsBack-- == 0)
        return done();
    const int turnClicks = qMin(qAbs(clicks), most);
    turn(clicks < 0, turnClicks, qRound(turnClicks * m_pixelsPerClick),
         &ScrollStitchCapture::backToStart);
}

void ScrollStitchCapture::done() {
    X11SyntheticInput::movePointer(m_savedPointer);
    Q_EMIT finished(m_page);
}

void ScrollStitchCapture::fail(const QString& error) {
    m_timer->stop();
    X11SyntheticInput::movePointer(m_savedPointer);
    Q_EMIT failed(error);
}
