#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <optional>

// The frozen desktop of the region overlay, shown pixel for pixel however
// the screen is scaled: one pixel of the picture is one pixel of the
// monitor.  Outside the selection the picture is dimmed; beside the pointer
// it shows the selection's size and a magnifier.  Everything it is told is
// in the picture's (physical) pixels.
class FrozenDesktopView : public QWidget {
    Q_OBJECT
public:
    // How much of the picture shows through the dimming, out of 255.
    static constexpr int DimAlpha = 128;
    static constexpr QRgb ReadoutBackground = 0xff202020;
    static constexpr QRgb MagnifierBorder = 0xff808080;

    explicit FrozenDesktopView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void clear();
    const QImage& picture() const { return m_picture; }

    // The part kept bright; an empty rectangle dims nothing.
    void setSelection(const QRect& selection);
    QRect selection() const { return m_selection; }
    // Where the aids go; nothing hides them.
    void setPointer(std::optional<QPoint> pointer);
    std::optional<QPoint> pointer() const { return m_pointer; }

    // Where the size read-out and the magnifier are drawn now (empty when
    // they are not), in the picture's pixels.
    QRect readoutArea() const;
    QRect magnifierArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont readoutFont() const;
    QSize readoutSize() const;
    QRect aidsArea() const;
    void updatePicturePart(const QRect& physical);
    void paintMagnifier(QPainter& painter, const QRect& box) const;

    QImage m_picture;
    QRect m_selection;
    std::optional<QPoint> m_pointer;
};
