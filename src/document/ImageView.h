#pragma once

#include <QImage>
#include <QWidget>

class QMouseEvent;
class QScrollArea;

// Shows a tab's display picture top-left in the tab's scroll box, at a zoom
// of the view's own (never stored with the document).  At 100% one picture
// pixel lies on one physical screen pixel, also on a scaled screen.  The
// picture is painted straight from the tab's QImage, which the view does not
// share: painting comments onto it never copies the pixels.  The mouse goes
// to whoever listens to the signals, except the middle button, which drags
// the picture out.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    // Shows `image` (owned by the caller, alive as long as the view) again
    // in `area` (picture pixels), or everywhere when `area` is null.
    void showImage(const QImage* image, const QRect& area = QRect());
    const QImage& image() const;
    QSize sizeHint() const override;

    // The picture pixel under a mouse event, and the picture point or area
    // at a place in the view.  Every handler of the mouse signals maps through
    // these, so the view alone decides how picture pixels lie on screen.
    QPoint picturePoint(const QMouseEvent* event) const;
    QPoint picturePoint(const QPoint& viewPoint) const;
    QRect viewRect(const QRect& pictureArea) const;
    // The picture pixels an area of the view covers, partly or wholly.
    QRect pictureRect(const QRect& viewArea) const;
    // View pixels per picture pixel: the zoom over the screen's scale.
    double scale() const;

    // The zoom: physical screen pixels per picture pixel.
    double zoom() const { return m_zoom; }
    // Sets the zoom (kept between MinZoom and MaxZoom) keeping the picture
    // point at `anchor` (view coordinates) under the same place of the
    // scroll box.
    void setZoom(double zoom, const QPointF& anchor);
    // The same about the middle of what the scroll box shows.
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // The largest zoom up to 100% that shows the whole picture in the box.
    void zoomToFit();

    // The steps of zooming in and out from `zoom`; a zoom between steps
    // goes to the next one in that direction.
    static double nextZoomIn(double zoom);
    static double nextZoomOut(double zoom);
    static constexpr double MinZoom = 0.02;
    static constexpr double MaxZoom = 16.0;

Q_SIGNALS:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void mouseDoubleClicked(QMouseEvent* event);
    // The zoom changed; whatever lies over the view in view coordinates
    // is placed again.
    void zoomChanged(double zoom);
    // The middle button dragged the picture out of the view.
    void dragOutRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QScrollArea* scrollBox() const;
    void fitSize();

    const QImage* m_image = nullptr;
    double m_zoom = 1.0;
    double m_ratio = 0; // the screen's scale the size was last fitted to
    int m_wheel = 0;    // wheel travel not yet turned into a zoom step
    QPoint m_dragFrom;  // where the middle button went down
    bool m_dragPending = false;
};
