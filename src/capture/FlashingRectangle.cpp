/*
 * Keeps the rectangle and settings of a marching outline and drives one reusable SelectionOutline
 * widget. setFlashOn parents it to a target and setFlash makes the timer. Each timer step shows
 * the outline if it is off screen, then advances it.
 */
#include "capture/FlashingRectangle.h"

#include "capture/FlashingOutline.h"
#include "capture/SelectionOutline.h"

#include <QTimer>

#include <algorithm>

FlashingRectangle::FlashingRectangle(QObject* parent)
    : QObject(parent) {}

FlashingRectangle::~FlashingRectangle() {
    // The QPointer is null if the target already deleted the outline as its child; a detached
    // outline is deleted here.
    delete m_outline.data();
}

SelectionOutline* FlashingRectangle::outline() const {
    return m_outline;
}

void FlashingRectangle::setFlash(bool on) {
    // Any old timer goes first, so a second setFlash(true) starts a fresh one.
    m_timer.reset();
    if (!on) {
        takeOffScreen();
        return;
    }
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_interval);
    connect(m_timer.get(), &QTimer::timeout, this, &FlashingRectangle::step);
    // While disabled, the timer is made but not started; setEnabled(true) starts it.
    if (m_enabled) {
        m_timer->start();
        step();
    }
}

void FlashingRectangle::setFlashOn(QWidget* target) {
    if (target == m_target)
        return;
    detach();
    if (target)
        attach(target);
}

void FlashingRectangle::detach() {
    takeOffScreen();
    // Unparented so that deleting the old target cannot take it; attach reuses it.
    if (m_outline)
        m_outline->setParent(nullptr);
    m_target = nullptr;
}

void FlashingRectangle::attach(QWidget* target) {
    m_target = target;
    if (!m_outline) {
        m_outline = new SelectionOutline(target);
        connect(m_outline, &SelectionOutline::resizedByUser, this,
                &FlashingRectangle::resizedByUser);
        connect(m_outline, &SelectionOutline::released, this, &FlashingRectangle::released);
    } else {
        m_outline->setParent(target);
    }
    m_outline->setResizeable(m_resizeable);
    m_outline->setMinimumOutline(QSize(m_minWidth, m_minHeight));
    // It stays hidden until a step shows it.
    m_outline->hide();
}

void FlashingRectangle::takeOffScreen() {
    if (m_outline)
        m_outline->hide();
    m_onScreen = false;
}

void FlashingRectangle::setResizeable(bool on) {
    m_resizeable = on;
    if (m_outline)
        m_outline->setResizeable(on);
}

void FlashingRectangle::setExtraWidth(int width) {
    // Used only when a step shows the outline afresh.
    m_extraWidth = std::clamp(width, 0, 255);
}

void FlashingRectangle::setMinWidth(int width) {
    m_minWidth = std::max(width, 1);
    if (m_outline)
        m_outline->setMinimumOutline(QSize(m_minWidth, m_minHeight));
}

void FlashingRectangle::setMinHeight(int height) {
    m_minHeight = std::max(height, 1);
    if (m_outline)
        m_outline->setMinimumOutline(QSize(m_minWidth, m_minHeight));
}

void FlashingRectangle::setInterval(int milliseconds) {
    m_interval = std::max(milliseconds, 1);
    if (m_timer)
        m_timer->setInterval(m_interval);
}

void FlashingRectangle::setEnabled(bool on) {
    m_enabled = on;
    if (!m_timer)
        return;
    // Resuming does not step at once, unlike setFlash; flash() stays true while paused.
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

void FlashingRectangle::setRect(const QRect& r) {
    m_rect = FlashingOutline::ordered(r);
    if (m_target && m_outline) {
        m_outline->place(m_rect);
        // Redrawing the mask at once keeps a growing drag free of stale
        // frame lines between two steps.
        m_outline->updateRegion();
    }
    // With auto-resume, placing a rectangle starts flashing again if it was off.
    if (m_autoResume && !flash())
        setFlash(true);
}

QRect FlashingRectangle::rect() const {
    if (m_target && m_outline)
        return m_outline->geometry();
    // While detached: the stored rectangle, grown right and down to the minimum size.
    return FlashingOutline::withMinimumSize(m_rect, QSize(m_minWidth, m_minHeight));
}

void FlashingRectangle::step() {
    // The first step after going off screen re-places and shows the outline with the current
    // thickness; later steps only refresh a stale mask.
    if (m_target && m_outline && !m_onScreen) {
        m_outline->hide();
        m_outline->setThickness(FlashingOutline::thickness(m_extraWidth));
        m_outline->place(m_rect);
        m_outline->updateRegion();
        m_outline->show();
        m_onScreen = true;
    } else if (m_outline && m_outline->regionStale()) {
        m_outline->updateRegion();
    }
    if (m_outline)
        m_outline->advance();
}
