#pragma once

#include <QImage>
#include <QWidget>

// Shows a tab's display picture at its natural size, top-left in the tab's
// scroll box.  The picture is painted straight from the QImage, so showing
// it costs no copy of the pixels.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    QSize sizeHint() const override { return m_image.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
