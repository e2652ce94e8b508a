#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

class QTimer;
class QWidget;
class SelectionOutline;

// A rectangle of marching red and white dashes laid over a widget (the
// frozen desktop of the region overlay, the picture in the editor).  Its
// rectangle is in the coordinates of that widget; when the widget scrolls
// inside a scroll area, the outline moves with it.
class FlashingRectangle : public QObject {
    Q_OBJECT
public:
    explicit FlashingRectangle(QObject* parent = nullptr);
    ~FlashingRectangle() override;

    void setFlash(bool on);
    bool flash() const { return m_timer != nullptr; }
    void setFlashOn(QWidget* target);
    QWidget* flashOn() const { return m_target; }
    void setAutoResume(bool on) { m_autoResume = on; }
    bool autoResume() const { return m_autoResume; }
    void setResizeable(bool on);
    bool resizeable() const { return m_resizeable; }
    void setExtraWidth(int width);
    int extraWidth() const { return m_extraWidth; }
    void setMinWidth(int width);
    int minWidth() const { return m_minWidth; }
    void setMinHeight(int height);
    int minHeight() const { return m_minHeight; }
    void setInterval(int milliseconds);
    int interval() const { return m_interval; }
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }

    void setRect(const QRect& r);
    // The outline's bounds as they are now (the user may have resized it),
    // in the target's coordinates.
    QRect rect() const;

    // The outline widget while attached to a target; for tests.
    SelectionOutline* outline() const;

Q_SIGNALS:
    // The user changed the outline's size.
    void resizedByUser();
    // A mouse button was released on the outline.
    void released();

private:
    void step();
    void detach();
    void attach(QWidget* target);
    void takeOffScreen();

    bool m_enabled = true;
    int m_interval = 30;
    bool m_autoResume = false;
    bool m_resizeable = false;
    int m_minWidth = 4;
    int m_minHeight = 4;
    int m_extraWidth = 0;
    QRect m_rect;

    QPointer<QWidget> m_target;
    QPointer<SelectionOutline> m_outline; // a child of the target, so it may go first
    bool m_onScreen = false;
    std::unique_ptr<QTimer> m_timer; // exists only while flashing
};
