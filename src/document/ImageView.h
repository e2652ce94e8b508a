#pragma once

#include <QImage>
#include <QWidget>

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
