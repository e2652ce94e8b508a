/*
 * Captures a whole browser page by chaining scripts over the DevTools connection; each answer
 * calls the next step through a member pointer. After set-up it scrolls to the top left and copies
 * a tile, then keeps scrolling right by half the view and copying only the newly revealed columns
 * until the page stops moving. It then scrolls down by half the view and starts the next row at
 * the left. Tiles land in one growing image at m_x, m_y. The add-in's reports reach the shared
 * slots between stepStarted and the step's answer. m_running guards every callback, and both ways
 * out pass through restore.
 */
#include "capture/PageCapture.h"

#include "platform/DevToolsConnection.h"
#include "platform/ScreenSource.h"

#include <QJsonObject>
#include <QUuid>

#include <cstring>

namespace {

// Each step first checks that the page is still the one being captured: a
// page that navigated away between two steps has lost the mark.
const char* const StepScript = R"((async () => {
  if (window.__pictavoCapture !== '%1') throw new Error('the page changed during the capture');
  const v = window.visualViewport, s = document.scrollingElement || document.documentElement;
  const cw = Math.floor(v ? v.width : s.clientWidth), ch = Math.floor(v ? v.height : s.clientHeight);
  const x = scrollX, y = scrollY;
  %2;
  // Only a page that moved needs to be painted anew before it is copied.
  if (scrollX !== x || scrollY !== y || %3)
    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  return {left: Math.round(scrollX), top: Math.round(scrollY),
          clientW: Math.floor(v ? v.width : s.clientWidth),
          clientH: Math.floor(v ? v.height : s.clientHeight)};
})())";

// Marks the page with the capture's stamp and returns its scroll position and view sizes; it gives
// null without a scrolling element or body, which onSetUp treats as no visible area.
const char* const SetUpScript = R"((() => {
  const s = document.scrollingElement || document.documentElement;
  if (!s || !document.body) return null;
  window.__pictavoCapture = '%1';
  const v = window.visualViewport;
  return {left: Math.round(scrollX), top: Math.round(scrollY),
          clientW: Math.floor(v ? v.width : s.clientWidth),
          clientH: Math.floor(v ? v.height : s.clientHeight),
          innerW: innerWidth, innerH: innerHeight};
})())";

// opacity rather than visibility or display: the elements keep their
// place, so nothing else moves, and their children vanish with them.
const char* const HideFixedScript = R"((() => {
  if (window.__pictavoCapture !== '%1') throw new Error('the page changed during the capture');
  const hidden = [];
  for (const e of document.querySelectorAll('body *')) {
    const p = getComputedStyle(e).position;
    if (p !== 'fixed' && p !== 'sticky') continue;
    hidden.push([e, e.style.getPropertyValue('opacity'), e.style.getPropertyPriority('opacity')]);
    e.style.setProperty('opacity', '0', 'important');
  }
  window.__pictavoHidden = hidden;
  return hidden.length;
})())";

// A page that lost the stamp is left as it is; otherwise the saved inline opacities are put back
// with their priorities or removed, the marks deleted and the saved position scrolled to.
const char* const RestoreScript = R"((() => {
  if (window.__pictavoCapture !== '%1') return false;
  for (const [e, v, p] of window.__pictavoHidden || []) {
    if (v) e.style.setProperty('opacity', v, p); else e.style.removeProperty('opacity');
  }
  delete window.__pictavoHidden;
  delete window.__pictavoCapture;
  window.scrollTo({left: %2, top: %3, behavior: 'instant'});
  return true;
})())";

// The expression runs inside StepScript, where cw and ch are defined: "cw >>> 1" halves the view
// width, rounding down, so a width of 1280 steps 640.
QString instantScroll(const char* how, const QString& left, const QString& top) {
    return QStringLiteral("window.%1({left: %2, top: %3, behavior: 'instant'})")
        .arg(QLatin1String(how), left, top);
}

} // namespace

// A fresh UUID in 32 hex digits tells this capture's page mark from any other's.
PageCapture::PageCapture(DevToolsConnection& page, ScreenSource& screen, PageReportSlots slots,
                         const QRect& windowArea, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_screen(screen)
    , m_slots(slots)
    , m_windowArea(windowArea)
    , m_stamp(QUuid::createUuid().toString(QUuid::Id128)) {}

PageCapture::~PageCapture() = default;

void PageCapture::start() {
    // Set before the first call so that a failing set-up passes fail's check and still restores
    // the page.
    m_running = true;
    m_page.evaluate(
        QString::fromLatin1(SetUpScript).arg(m_stamp),
        [this](const QJsonValue& value, const QString& error) {
            if (!error.isEmpty())
                return fail(error);
            onSetUp(value);
        },
        m_timeoutMs);
}

void PageCapture::onSetUp(const QJsonValue& value) {
    const QJsonObject page = value.toObject();
    m_viewW = page.value(QStringLiteral("clientW")).toInt();
    m_viewH = page.value(QStringLiteral("clientH")).toInt();
    if (page.isEmpty() || m_viewW <= 0 || m_viewH <= 0) {
        m_running = false;
        return Q_EMIT failed(QStringLiteral("the page has no visible area"));
    }
    m_savedLeft = page.value(QStringLiteral("left")).toInt();
    m_savedTop = page.value(QStringLiteral("top")).toInt();
    // The page area sits at the bottom of the window, between the borders
    // the browser draws on the left, right and bottom alike.
    const int innerW = page.value(QStringLiteral("innerW")).toInt();
    const int innerH = page.value(QStringLiteral("innerH")).toInt();
    // A window 1290 wide with innerWidth 1274 gives a border of 8: the page area starts 8 pixels
    // in and ends 8 above the window's bottom.
    const int border = qMax(0, (m_windowArea.width() - innerW) / 2);
    m_originX = m_windowArea.x() + border;
    m_originY = m_windowArea.y() + m_windowArea.height() - innerH - border;
    // One view to start with; copyTile enlarges it as tiles reach past it.
    m_image = QImage(m_viewW, m_viewH, QImage::Format_RGB32);
    m_image.fill(Qt::black);
    // The first row copies the full view height; later rows copy only a step's new lines.
    m_rowH = m_viewH;
    m_y = 0;
    m_firstRow = true;
    *m_slots.scrollY = 0;
    scroll(instantScroll("scrollTo", QStringLiteral("0"), QStringLiteral("0")),
           &PageCapture::beginRow);
}

void PageCapture::scroll(const QString& how, Next next) {
    // Happens once, before the first step after a tile has been copied; the hiding script's answer
    // sets m_repaint and runs this same step again.
    if (!m_fixedHidden && m_tiles > 0) {
        // The first tile showed the page's fixed parts where they belong;
        // from now on they would be copied again into every tile.
        m_fixedHidden = true;
        m_page.evaluate(
            QString::fromLatin1(HideFixedScript).arg(m_stamp),
            [this, how, next](const QJsonValue&, const QString& error) {
                // Answers that arrive after the capture finished or failed are dropped.
                if (!m_running)
                    return;
                if (!error.isEmpty())
                    return fail(error);
                m_repaint = true;
                scroll(how, next);
            },
            m_timeoutMs);
        return;
    }
    // The third argument makes the script wait for a paint even when the page did not move: for
    // the first tile, and after the fixed elements were hidden.
    m_page.evaluate(
        QString::fromLatin1(StepScript)
            .arg(m_stamp, how,
                 m_tiles == 0 || m_repaint ? QStringLiteral("true") : QStringLiteral("false")),
        [this, next](const QJsonValue& value, const QString& error) {
            if (!m_running)
                return;
            if (!error.isEmpty())
                return fail(error);
            m_repaint = false;
            const QJsonObject o = value.toObject();
            m_at = Scroll{o.value(QStringLiteral("left")).toInt(),
                          o.value(QStringLiteral("top")).toInt(),
                          o.value(QStringLiteral("clientW")).toInt(),
                          o.value(QStringLiteral("clientH")).toInt()};
            (this->*next)(m_at);
        },
        m_timeoutMs);
}

void PageCapture::beginRow(const Scroll& at) {
    m_x = 0;
    m_tileW = m_viewW;
    m_firstColumn = true;
    tile(at);
}

void PageCapture::tile(const Scroll& at) {
    // A step that moved the page by 0 pixels leaves a tile width of 0, which ends the row.
    if (m_tileW == 0)
        return endRow(at);
    if (!copyTile())
        return fail(QStringLiteral("the screen could not be read"));
    *m_slots.scrollX = at.left;
    *m_slots.viewWidth = PageReportSlots::NoReport;
    // The slot keeps the position before the step for afterTileStep to turn into the step's
    // length; the width slot was reset so only a report made during this step counts.
    Q_EMIT stepStarted();
    scroll(instantScroll("scrollBy", QStringLiteral("cw >>> 1"), QStringLiteral("0")),
           &PageCapture::afterTileStep);
}

void PageCapture::afterTileStep(const Scroll& at) {
    *m_slots.scrollX = at.left - *m_slots.scrollX;
    const qint32 reported = *m_slots.viewWidth;
    if (reported > 0) {
        // On the first column a changed width moves the tile's place: a view of 1280 reported as
        // 1264 moves m_x back by 16.
        if (m_firstColumn)
            m_x += reported - m_viewW;
        m_viewW = reported;
    }
    m_firstColumn = false;
    m_x += m_tileW;
    // The next tile is the step just made: after a step of 640 it copies the right-most 640
    // columns, and at the page's end a shorter step copies only what it revealed.
    m_tileW = qMax(0, *m_slots.scrollX);
    tile(at);
}

void PageCapture::endRow(const Scroll& at) {
    *m_slots.scrollY = at.top;
    *m_slots.viewHeight = PageReportSlots::NoReport;
    Q_EMIT stepStarted();
    scroll(instantScroll("scrollBy", QStringLiteral("0"), QStringLiteral("ch >>> 1")),
           &PageCapture::afterRowStep);
}

void PageCapture::afterRowStep(const Scroll& at) {
    // The length of the downward step; 0 means the bottom of the page was reached.
    const qint32 step = at.top - *m_slots.scrollY;
    *m_slots.scrollY = step;
    const qint32 reported = *m_slots.viewHeight;
    if (reported > 0) {
        // As for columns: on the first row a reported height changes m_y by its difference from
        // the measured one.
        if (m_firstRow)
            m_y += reported - m_viewH;
        m_viewH = reported;
    }
    m_firstRow = false;
    m_y += m_rowH;
    m_rowH = qMax(0, step);
    // The filled part is cut out, and m_running is cleared before restore so that no late answer
    // continues the chain.
    if (step == 0) {
        const QImage page = m_image.copy(0, 0, m_imageW, m_imageH);
        m_running = false;
        return restore([this, page] { Q_EMIT finished(page); });
    }
    // Back to the left edge at the current height for the next row.
    scroll(instantScroll("scrollTo", QStringLiteral("0"), QString::number(at.top)),
           &PageCapture::beginRow);
}

bool PageCapture::copyTile() {
    // The picture grows in large steps; it is cut to the page at the end.
    const int needW = m_x + m_tileW;
    const int needH = m_y + m_rowH;
    m_imageW = qMax(m_imageW, needW);
    m_imageH = qMax(m_imageH, needH);
    if (needW > m_image.width() || needH > m_image.height()) {
        // A dimension that is too small doubles, or jumps straight to what is needed: 1280 wide
        // needing 1920 becomes max(1920, 2560) = 2560.
        QImage bigger(qMax(needW, m_image.width() * (needW > m_image.width() ? 2 : 1)),
                      qMax(needH, m_image.height() * (needH > m_image.height() ? 2 : 1)),
                      QImage::Format_RGB32);
        bigger.fill(Qt::black);
        // Each old line fits at the start of the wider new one; the rest stays black.
        for (int y = 0; y < m_image.height(); ++y)
            std::memcpy(bigger.scanLine(y), m_image.constScanLine(y),
                        std::size_t(m_image.bytesPerLine()));
        m_image = std::move(bigger);
    }
    // The bottom-right tileW by rowH part of the view on the screen, where the newly revealed
    // pixels are.
    const QRect area(m_originX + m_viewW - m_tileW, m_originY + m_viewH - m_rowH, m_tileW, m_rowH);
    if (!m_screen.grabInto(m_image, QPoint(m_x, m_y), area))
        return false;
    Q_EMIT tileCopied(++m_tiles);
    return true;
}

void PageCapture::fail(const QString& error) {
    // Only the first failure counts; any later one finds m_running already cleared.
    if (!m_running)
        return;
    m_running = false;
    restore([this, error] { Q_EMIT failed(error); });
}

void PageCapture::restore(std::function<void()> done) {
    // done runs on any answer, so finished or failed is emitted even when the restore itself
    // fails.
    m_page.evaluate(
        QString::fromLatin1(RestoreScript).arg(m_stamp).arg(m_savedLeft).arg(m_savedTop),
        [done = std::move(done)](const QJsonValue&, const QString&) { done(); }, m_timeoutMs);
}
