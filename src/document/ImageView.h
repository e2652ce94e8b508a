#pragma once

#include <QImage>
#include <QWidget>

class QMouseEvent;

// Shows a tab's display picture at its natural size, top-left in the tab's
// scroll box.  The picture is painted straight from the tab's QImage, which
// the view does not share: painting comments onto it never copies the
// pixels.  The mouse goes to whoever listens to the signals.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    // Shows `image` (owned by the caller, alive as long as the view) again
    // in `area`, or everywhere when `area` is null.
    void showImage(const QImage* image, const QRect& area = QRect());
    const QImage& image() const;
    QSize sizeHint() const override;

    // The picture pixel under a mouse event, and the picture point or area
    // at a place in the view.  Every handler of the mouse signals maps through
    // these, so the view alone decides how picture pixels lie on screen.
    QPoint picturePoint(const QMouseEvent* event) const;
    QPoint picturePoint(const QPoint& viewPoint) const;
    QRect viewRect(const QRect& pictureArea) const;

Q_SIGNALS:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void mouseDoubleClicked(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const QImage* m_image = nullptr;
};
