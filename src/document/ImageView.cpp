#include "document/ImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QImage NoImage;

// The zoom steps of the keys and the wheel.
constexpr std::array ZoomSteps{0.02, 0.05, 0.1, 0.125, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75,
                               1.0,  1.5,  2.0, 3.0,   4.0,  6.0,     8.0, 12.0,    16.0};
// How close two zooms may be to count as the same step.
constexpr double StepSlack = 1e-6;

} // namespace

ImageView::ImageView(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // the cursor and the context menu follow the pointer
}

void ImageView::showImage(const QImage* image, const QRect& area) {
    m_image = image;
    if (size() != sizeHint() || devicePixelRatioF() != m_ratio)
        fitSize();
    if (area.isNull())
        update();
    else
        update(viewRect(area));
}

const QImage& ImageView::image() const {
    return m_image ? *m_image : NoImage;
}

QSize ImageView::sizeHint() const {
    const double s = scale();
    return {int(std::ceil(image().width() * s - StepSlack)),
            int(std::ceil(image().height() * s - StepSlack))};
}

void ImageView::fitSize() {
    m_ratio = devicePixelRatioF();
    setFixedSize(sizeHint());
}

double ImageView::scale() const {
    return m_zoom / devicePixelRatioF();
}

QPoint ImageView::picturePoint(const QMouseEvent* event) const {
    // The physical pixel under the pointer, and the picture pixel shown on it.
    const double perPixel = devicePixelRatioF() / m_zoom;
    const QPointF at = event->position();
    return {int(std::floor(at.x() * perPixel + StepSlack)),
            int(std::floor(at.y() * perPixel + StepSlack))};
}

QPoint ImageView::picturePoint(const QPoint& viewPoint) const {
    const double perPixel = devicePixelRatioF() / m_zoom;
    return {int(std::floor(viewPoint.x() * perPixel + StepSlack)),
            int(std::floor(viewPoint.y() * perPixel + StepSlack))};
}

QRect ImageView::viewRect(const QRect& pictureArea) const {
    const double s = scale();
    if (s == 1.0)
        return pictureArea;
    // Every view pixel the area touches.
    const auto low = [s](int edge) { return int(std::floor(edge * s + StepSlack)); };
    const auto high = [s](int edge) { return int(std::ceil(edge * s - StepSlack)); };
    const int left = low(pictureArea.x()), top = low(pictureArea.y());
    return {left, top, high(pictureArea.x() + pictureArea.width()) - left,
            high(pictureArea.y() + pictureArea.height()) - top};
}

QRect ImageView::pictureRect(const QRect& viewArea) const {
    const double s = scale();
    if (s == 1.0)
        return viewArea;
    // The nearest picture edges: the inverse of viewRect wherever view
    // pixels are no larger than picture pixels' multiples.
    const auto edge = [s](int view) { return int(std::lround(view / s)); };
    const int left = edge(viewArea.x()), top = edge(viewArea.y());
    return {left, top, edge(viewArea.x() + viewArea.width()) - left,
            edge(viewArea.y() + viewArea.height()) - top};
}

QScrollArea* ImageView::scrollBox() const {
    // The view is the widget of its tab's scroll box, inside its viewport.
    QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

void ImageView::setZoom(double zoom, const QPointF& anchor) {
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    if (std::abs(zoom - m_zoom) < StepSlack * m_zoom)
        return;
    const QPointF onPicture = anchor / scale();
    const QPointF inBox = anchor + QPointF(pos());
    m_zoom = zoom;
    fitSize();
    if (QScrollArea* box = scrollBox()) {
        const QPointF now = onPicture * scale() - inBox;
        box->horizontalScrollBar()->setValue(int(std::lround(now.x())));
        box->verticalScrollBar()->setValue(int(std::lround(now.y())));
    }
    update();
    Q_EMIT zoomChanged(m_zoom);
}

void ImageView::setZoom(double zoom) {
    const QScrollArea* box = scrollBox();
    const QPointF middle =
        box ? QRectF(box->viewport()->rect()).center() - QPointF(pos()) : QRectF(rect()).center();
    setZoom(zoom, middle);
}

void ImageView::zoomIn() {
    setZoom(nextZoomIn(m_zoom));
}

void ImageView::zoomOut() {
    setZoom(nextZoomOut(m_zoom));
}

void ImageView::zoomToFit() {
    if (image().isNull())
        return;
    const QScrollArea* box = scrollBox();
    const QSize room = box              ? box->maximumViewportSize()
                       : parentWidget() ? parentWidget()->size()
                                        : size();
    const double ratio = devicePixelRatioF();
    const double fit = std::min(
        {1.0, room.width() * ratio / image().width(), room.height() * ratio / image().height()});
    setZoom(fit, QPointF());
}

double ImageView::nextZoomIn(double zoom) {
    for (double step : ZoomSteps)
        if (step > zoom * (1 + StepSlack))
            return step;
    return MaxZoom;
}

double ImageView::nextZoomOut(double zoom) {
    for (auto step = ZoomSteps.rbegin(); step != ZoomSteps.rend(); ++step)
        if (*step < zoom * (1 - StepSlack))
            return *step;
    return MinZoom;
}

bool ImageView::event(QEvent* event) {
    // Moved to a screen of another scale: 100% stays one physical pixel.
    if (event->type() == QEvent::ScreenChangeInternal && m_ratio != devicePixelRatioF()) {
        fitSize();
        update();
        Q_EMIT zoomChanged(m_zoom);
    }
    return QWidget::event(event);
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const double s = scale();
    const QRect shown = viewRect(image().rect());
    const QRect area = event->rect() & shown;
    if (s == 1.0) {
        painter.drawImage(area.topLeft(), image(), area);
    } else if (!area.isEmpty()) {
        // Only the picture pixels behind the exposed area: a long page stays
        // quick at any zoom.  The edge column may be part covered.
        painter.fillRect(area, palette().dark());
        const QRect source =
            QRect(QPoint(int(std::floor(area.x() / s)), int(std::floor(area.y() / s))),
                  QPoint(int(std::ceil((area.right() + 1) / s)) - 1,
                         int(std::ceil((area.bottom() + 1) / s)) - 1)) &
            image().rect();
        const QRectF target(source.x() * s, source.y() * s, source.width() * s,
                            source.height() * s);
        painter.setClipRect(area);
        // Smooth when shrinking; enlarged pixels stay sharp squares.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 1.0);
        painter.drawImage(target, image(), source);
        painter.setClipping(false);
    }
    const QRegion outside = QRegion(event->rect()) - area;
    for (const QRect& rect : outside)
        painter.fillRect(rect, palette().dark());
}

void ImageView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll box scrolls
        return;
    }
    // Fine wheels and touchpads send parts of a notch; whole notches zoom.
    m_wheel += event->angleDelta().y();
    double zoom = m_zoom;
    for (; m_wheel >= 120; m_wheel -= 120)
        zoom = nextZoomIn(zoom);
    for (; m_wheel <= -120; m_wheel += 120)
        zoom = nextZoomOut(zoom);
    setZoom(zoom, event->position());
    event->accept();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        m_dragFrom = event->position().toPoint();
        m_dragPending = true;
        return;
    }
    Q_EMIT mousePressed(event);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragPending && (event->buttons() & Qt::MiddleButton)) {
        if ((event->position().toPoint() - m_dragFrom).manhattanLength() >=
            QApplication::startDragDistance()) {
            m_dragPending = false;
            Q_EMIT dragOutRequested();
        }
        return;
    }
    Q_EMIT mouseMoved(event);
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        m_dragPending = false;
        return;
    }
    Q_EMIT mouseReleased(event);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is still a press for the handlers.
    Q_EMIT mouseDoubleClicked(event);
    Q_EMIT mousePressed(event);
}
