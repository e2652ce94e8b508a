#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class ImageTabs;
class QMouseEvent;
class FlashingRectangle;
class ImageTab;

// The mouse of the picture in redact mode: the user drags out a flashing
// rectangle, and at the release that area is pixelated for good (the
// history can still take it back during the run).
class RedactMode : public QObject {
    Q_OBJECT
public:
    struct Host {
        ImageTabs& tabs;
        // Whether the picture is in redact mode.
        std::function<bool()> active;
    };
    explicit RedactMode(Host host, QObject* parent = nullptr);
    ~RedactMode() override;

    // Redacts an area of the active tab as one step; false when it misses
    // the picture.
    bool redact(const QRect& area);

public Q_SLOTS:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);

private:
    void attach(ImageTab* tab);
    void cancel();
    ImageTab* tab() const;

    Host m_host;
    bool m_dragging = false;
    QPoint m_pressPoint;
    QRect m_area;
    FlashingRectangle* m_rectangle = nullptr;
};
