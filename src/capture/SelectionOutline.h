#pragma once

#include "capture/FlashingOutline.h"

#include <QWidget>

// The outline of the selection rectangle: a child widget of the widget it
// marks, masked down to its frame, so the picture inside shows through and
// takes the clicks.  When resizeable, the frame's edges and corners can be
// dragged.
class SelectionOutline : public QWidget {
    Q_OBJECT
public:
    explicit SelectionOutline(QWidget* parent = nullptr);

    int thickness() const { return m_thickness; }
    void setThickness(int thickness);
    int phase() const { return m_phase; }
    bool resizeable() const { return m_resizeable; }
    void setResizeable(bool on);
    void setMinimumOutline(QSize minimum);

    // Moves the outline to `bounds` (in its parent's coordinates), kept at
    // least at the minimum size.  Not a resize by the user.
    void place(const QRect& bounds);

    // True when the mask no longer fits the outline's size or drag state.
    bool regionStale() const;
    void updateRegion();

    // One step of the march.
    void advance();

Q_SIGNALS:
    // The user changed the outline's size.
    void resizedByUser();
    // A mouse button was released on the outline.
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSize maximumOutline() const;
    void updateCursor(QPoint pos);

    int m_thickness = 2;
    int m_phase = 0;
    bool m_resizeable = false;
    QSize m_minimum{4, 4};

    FlashingOutline::Grip m_grip = FlashingOutline::Grip::None;
    QPoint m_pressGlobal;
    QRect m_pressBounds;

    // What the current mask was made for.
    QSize m_regionSize;
    FlashingOutline::Grip m_regionGrip = FlashingOutline::Grip::None;
};
