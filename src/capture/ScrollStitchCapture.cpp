#include "capture/ScrollStitchCapture.h"

#include "platform/ScreenSource.h"
#include "platform/X11SyntheticInput.h"

#include <QTimer>

#include <cstring>

namespace {

// Grabs while the browser still animates a scroll differ; this often and
// this long it is watched before the view counts as still.
// A view counts as still once it stayed the same over StillTicks grabs:
// the browser may take a frame or two to start moving at all.
constexpr int SettleTickMs = 30;
constexpr int StillTicks = 4;
constexpr int SettleMaxTicks = 100;
// The scroll bar at the right edge moves on its own.
constexpr int ScrollBarMargin = 24;

} // namespace

ScrollStitchCapture::ScrollStitchCapture(ScreenSource& screen, const QRect& windowArea,
                                         QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_area(windowArea)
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
    m_view = grab();
    m_viewHashes = StripMatcher::rowHashes(m_view, ScrollBarMargin);
    m_startHashes = m_viewHashes;
    settle(&ScrollStitchCapture::towardsTop);
}

void ScrollStitchCapture::settle(Next next) {
    m_next = next;
    m_ticks = 0;
    m_still = 0;
    m_timer->start();
}

void ScrollStitchCapture::onSettleTick() {
    const QImage view = grab();
    QList<quint64> hashes = StripMatcher::rowHashes(view, ScrollBarMargin);
    m_still = hashes == m_viewHashes ? m_still + 1 : 0;
    m_view = view;
    m_viewHashes = std::move(hashes);
    if (m_still < StillTicks && ++m_ticks < SettleMaxTicks)
        return;
    m_timer->stop();
    (this->*m_next)();
}

void ScrollStitchCapture::towardsTop() {
    // First call: m_previous is empty.  Each later one: how far the last
    // turn moved the page, until it moves no more.
    if (!m_previous.isNull()) {
        if (m_viewHashes == m_previousHashes) {
            X11SyntheticInput::turnWheel(true, ClicksPerStep);
            m_previous = m_view;
            m_previousHashes = m_viewHashes;
            return settle(&ScrollStitchCapture::downwards);
        }
        const int moved =
            StripMatcher::upwardShift(m_viewHashes, m_previousHashes,
                                      StripMatcher::movingBand(m_previousHashes, m_viewHashes));
        // A turn that moved it further than a view cannot be measured;
        // the views are matched again on the way back.
        if (moved > 0)
            m_upDistance += moved;
    }
    m_previous = m_view;
    m_previousHashes = m_viewHashes;
    X11SyntheticInput::turnWheel(false, ClicksPerStep);
    settle(&ScrollStitchCapture::towardsTop);
}

void ScrollStitchCapture::downwards() {
    if (m_viewHashes == m_previousHashes) {
        if (m_page.isNull()) // a page that does not scroll: the view is all
            m_page = m_view, m_height = m_view.height(), m_width = m_view.width();
        m_previousHashes.clear();
        return backToTop();
    }
    if (m_band.isEmpty())
        m_band = StripMatcher::movingBand(m_previousHashes, m_viewHashes);
    const int shift = StripMatcher::upwardShift(m_previousHashes, m_viewHashes, m_band);
    if (shift <= 0)
        return fail(QStringLiteral("the page moved in a way the grabs do not match"));
    if (m_page.isNull())
        appendFirst(m_band, shift);
    ++m_steps;
    // The rows that came in at the bottom of the moving band.
    const int top = m_band.bottom - shift;
    if (m_height + shift > m_page.height()) {
        QImage bigger(m_width, qMax(m_height + shift, m_page.height() * 2), QImage::Format_RGB32);
        for (int y = 0; y < m_height; ++y)
            std::memcpy(bigger.scanLine(y), m_page.constScanLine(y), std::size_t(m_width) * 4);
        m_page = std::move(bigger);
    }
    for (int y = 0; y < shift; ++y)
        std::memcpy(m_page.scanLine(m_height + y), m_view.constScanLine(top + y),
                    std::size_t(m_width) * 4);
    m_height += shift;
    m_previous = m_view;
    m_previousHashes = m_viewHashes;
    X11SyntheticInput::turnWheel(true, ClicksPerStep);
    settle(&ScrollStitchCapture::downwards);
}

void ScrollStitchCapture::appendFirst(const StripMatcher::Band& band, int shift) {
    m_pixelsPerClick = double(shift) / ClicksPerStep;
    // The page ends where the columns stop following the rows: the scroll
    // bar and the window's edge beyond it.
    m_width = m_view.width();
    const auto columnFollows = [&](int x) {
        for (int y = band.top; y + shift < band.bottom; ++y)
            if (m_view.pixel(x, y) != m_previous.pixel(x, y + shift))
                return false;
        return true;
    };
    while (m_width > 1 && !columnFollows(m_width - 1))
        --m_width;
    m_page = QImage(m_width, band.bottom - band.top, QImage::Format_RGB32);
    for (int y = band.top; y < band.bottom; ++y)
        std::memcpy(m_page.scanLine(y - band.top), m_previous.constScanLine(y),
                    std::size_t(m_width) * 4);
    m_height = band.bottom - band.top;
}

void ScrollStitchCapture::backToTop() {
    // In short bursts until the page moves no more: the browser drops
    // part of a long burst of turns.
    if (m_viewHashes == m_previousHashes) {
        // As many turns down as it took to reach the top from there.
        m_clicksBack = m_pixelsPerClick > 0 ? qRound(m_upDistance / m_pixelsPerClick) : 0;
        return backToStart();
    }
    m_previousHashes = m_viewHashes;
    m_previousHashes.detach();
    X11SyntheticInput::turnWheel(false, 4 * ClicksPerStep);
    settle(&ScrollStitchCapture::backToTop);
}

void ScrollStitchCapture::backToStart() {
    if (m_clicksBack > 0) {
        const int burst = qMin(m_clicksBack, ClicksPerStep);
        m_clicksBack -= burst;
        X11SyntheticInput::turnWheel(true, burst);
        return settle(&ScrollStitchCapture::backToStart);
    }
    // The browser may swallow a turn: the view is matched against the one
    // the user left, and what is still missing is turned again.
    if (m_corrections++ < 3 && m_pixelsPerClick > 0) {
        const int below = StripMatcher::upwardShift(m_startHashes, m_viewHashes, m_band);
        const int above = StripMatcher::upwardShift(m_viewHashes, m_startHashes, m_band);
        const int clicks = qRound((below > 0 ? below : above > 0 ? -above : 0) / m_pixelsPerClick);
        if (clicks != 0) {
            X11SyntheticInput::turnWheel(clicks < 0, qAbs(clicks));
            return settle(&ScrollStitchCapture::backToStart);
        }
    }
    done();
}

void ScrollStitchCapture::done() {
    X11SyntheticInput::movePointer(m_savedPointer);
    Q_EMIT finished(m_page.copy(0, 0, m_width, m_height));
}

void ScrollStitchCapture::fail(const QString& error) {
    m_timer->stop();
    X11SyntheticInput::movePointer(m_savedPointer);
    Q_EMIT failed(error);
}
