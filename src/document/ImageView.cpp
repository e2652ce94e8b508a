#include "document/ImageView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
const QImage NoImage;
}

ImageView::ImageView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // the cursor and the context menu follow the pointer
}

void ImageView::showImage(const QImage* image, const QRect& area) {
    const QSize before = sizeHint();
    m_image = image;
    if (sizeHint() != before || size() != sizeHint())
        setFixedSize(sizeHint());
    if (area.isNull())
        update();
    else
        update(area);
}

const QImage& ImageView::image() const {
    return m_image ? *m_image : NoImage;
}

QSize ImageView::sizeHint() const {
    return image().size();
}

QPoint ImageView::picturePoint(const QMouseEvent* event) const {
    return event->position().toPoint();
}

QPoint ImageView::picturePoint(const QPoint& viewPoint) const {
    return viewPoint;
}

QRect ImageView::viewRect(const QRect& pictureArea) const {
    return pictureArea;
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect() & image().rect();
    painter.drawImage(area.topLeft(), image(), area);
    const QRegion outside = QRegion(event->rect()) - area;
    for (const QRect& rect : outside)
        painter.fillRect(rect, palette().dark());
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    Q_EMIT mousePressed(event);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT mouseMoved(event);
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    Q_EMIT mouseReleased(event);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is still a press for the handlers.
    Q_EMIT mouseDoubleClicked(event);
    Q_EMIT mousePressed(event);
}
