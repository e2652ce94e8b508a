/*
 * A child widget that draws a dashed frame over its parent and can be dragged by its edges and
 * corners. Its mask is cached by size and grip: callers ask regionStale and then call
 * updateRegion, while advance steps the dash phase and repaints. A press records the grip, the
 * global press point and the geometry at the press. Each move then rebuilds the bounds from that
 * snapshot, kept between the minimum and maximumOutline. A release ends the drag and emits
 * released.
 */
#include "capture/SelectionOutline.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

using FlashingOutline::Grip;

SelectionOutline::SelectionOutline(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MyPanel"));
    setAccessibleName(QStringLiteral("Selection"));
    // Every pixel of the mask is painted by the dashes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setMinimumSize(m_minimum);
    hide();
}

void SelectionOutline::setThickness(int thickness) {
    m_thickness = thickness;
    // An empty size never equals size(), so regionStale turns true and the next updateRegion
    // rebuilds the mask at the new thickness.
    m_regionSize = QSize();
    update();
}

void SelectionOutline::setResizeable(bool on) {
    m_resizeable = on;
    if (!on) {
        // Drops any drag in progress, so later moves only reset the cursor.
        m_grip = Grip::None;
        unsetCursor();
    }
}

void SelectionOutline::setMinimumOutline(QSize minimum) {
    // Never below 1×1: a minimum of (0, 5) becomes (1, 5).
    m_minimum = minimum.expandedTo(QSize(1, 1));
    setMinimumSize(m_minimum);
}

QSize SelectionOutline::maximumOutline() const {
    // Drags are capped at twice the screen, or 8192×8192 with no screen. expandedTo keeps a large
    // minimum above the cap, e.g. 9000 wide on a 4096 screen.
    const QSize screenSize = screen() ? screen()->size() : QSize(4096, 4096);
    return (screenSize * 2).expandedTo(m_minimum);
}

void SelectionOutline::place(const QRect& bounds) {
    setGeometry(FlashingOutline::withMinimumSize(bounds, m_minimum));
    raise();
}

bool SelectionOutline::regionStale() const {
    // The grip also shapes the mask through changesWidth/changesHeight, so starting or ending a
    // drag stales it even at the same size.
    return size() != m_regionSize || m_grip != m_regionGrip;
}

void SelectionOutline::updateRegion() {
    // Recorded first so regionStale stays false until the size or grip changes again.
    m_regionSize = size();
    m_regionGrip = m_grip;
    setMask(FlashingOutline::region(size(), m_thickness, FlashingOutline::changesWidth(m_grip),
                                    FlashingOutline::changesHeight(m_grip)));
}

void SelectionOutline::advance() {
    m_phase = FlashingOutline::nextPhase(m_phase, m_thickness);
    update();
}

void SelectionOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FlashingOutline::paint(painter, size(), m_thickness, m_phase);
}

void SelectionOutline::updateCursor(QPoint pos) {
    switch (m_resizeable ? FlashingOutline::gripAt(pos, size()) : Grip::None) {
    case Grip::Left:
    case Grip::Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case Grip::Top:
    case Grip::Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case Grip::TopLeft:
    case Grip::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case Grip::TopRight:
    case Grip::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Grip::None:
        unsetCursor();
        break;
    }
}

void SelectionOutline::mousePressEvent(QMouseEvent* event) {
    // The frame is a window of its own: a click on it is its own, even when
    // it cannot be resized.
    event->accept();
    if (!m_resizeable || event->button() != Qt::LeftButton)
        return;
    updateCursor(event->position().toPoint()); // pressed without hovering first
    // None when the press is off the frame's grips; moves then only update the cursor.
    m_grip = FlashingOutline::gripAt(event->position().toPoint(), size());
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressBounds = geometry();
}

void SelectionOutline::mouseMoveEvent(QMouseEvent* event) {
    if (m_grip == Grip::None) {
        updateCursor(event->position().toPoint());
        return;
    }
    // The offset is taken in global coordinates from the press, against the bounds at the press.
    // Local positions shift as the widget moves under the pointer.
    const QRect bounds = FlashingOutline::withMinimumSize(
        FlashingOutline::dragged(m_pressBounds, m_grip,
                                 event->globalPosition().toPoint() - m_pressGlobal, m_minimum,
                                 maximumOutline()),
        m_minimum);
    // No change: no repaint and no signal.
    if (bounds == geometry())
        return;
    // A move that keeps the size does not count as a resize by the user.
    const bool resized = bounds.size() != size();
    setGeometry(bounds);
    update();
    if (resized)
        Q_EMIT resizedByUser();
}

void SelectionOutline::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Only the left button ends a drag, but released is emitted for any button.
    if (event->button() == Qt::LeftButton)
        m_grip = Grip::None;
    Q_EMIT released();
}
