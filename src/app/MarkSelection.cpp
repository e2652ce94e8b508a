/*
 * Each image view gets one overlay that draws the selected mark's frame and the handles on its
 * grips. The overlay covers the whole view, lets the mouse through and follows the view's size
 * through an event filter. show repaints only the area that changed.
 */
#include "app/MarkSelection.h"

#include <QEvent>
#include <QPainter>

MarkSelection::MarkSelection(QWidget* view)
    : QWidget(view) {
    setObjectName(QStringLiteral("markSelection"));
    setAccessibleName(QStringLiteral("Selected mark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    view->installEventFilter(this);
    QWidget::show();
}

// Unchanged input returns without a repaint. Otherwise the union of the old and new frame and
// grips is repainted, grown by 2 pixels on each side to take in the pen. For example, an old frame
// of QRect(10,10,20,20) and a new one of QRect(50,50,10,10) repaint from (8,8) to (61,61).
void MarkSelection::show(const QRect& frame, const QList<QRect>& grips) {
    if (frame == m_frame && grips == m_grips)
        return;
    QRect old = m_frame;
    for (const QRect& g : m_grips)
        old |= g;
    m_frame = frame;
    m_grips = grips;
    QRect now = m_frame;
    for (const QRect& g : m_grips)
        now |= g;
    update((old | now).adjusted(-2, -2, 2, 2));
}

void MarkSelection::paintEvent(QPaintEvent*) {
    if (m_frame.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1));
    // A white solid line under a black dotted one keeps the frame visible on both light and dark
    // pictures.
    painter.drawRect(m_frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(m_frame);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    for (const QRect& grip : m_grips)
        painter.drawRect(grip);
}

bool MarkSelection::eventFilter(QObject* watched, QEvent* event) {
    // Follows the view's size, which changes with the picture.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returning false lets the view handle its own resize as well.
    return false;
}
