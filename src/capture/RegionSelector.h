#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

class QLabel;
class QMouseEvent;
class QTimer;
class FlashingRectangle;

// The region overlay: the frozen desktop shown over the whole virtual
// desktop, on which the user drags the part to keep.  Any key gives up.
class RegionSelector : public QDialog {
    Q_OBJECT
public:
    explicit RegionSelector(QWidget* parent = nullptr);
    ~RegionSelector() override;

    // Shows `frozen` (the grab of the whole virtual desktop) over `desktop`
    // (the virtual desktop's rectangle, may have a negative origin) until the
    // user drags a region or presses a key; the region in virtual-desktop
    // coordinates, or nothing when cancelled.
    std::optional<QRect> selectRegion(const QImage& frozen, const QRect& desktop);

    // Whether the display sends every key here (false until the overlay is
    // mapped, and without a display server).
    bool keyboardGrabbed() const { return m_keyboardGrabbed; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startSelection();
    void endSelection();
    // Keeps the overlay on top and asks for the keyboard until it has it.
    void keepOnTop();
    void startDrag(QMouseEvent* event);
    void dragTo(QMouseEvent* event);
    void endDrag(QMouseEvent* event);
    void finish();
    // The pointer in virtual-desktop coordinates, kept on the overlay.
    QPoint desktopPoint(QMouseEvent* event) const;

    QLabel* m_desktopImage = nullptr;
    FlashingRectangle* m_selection = nullptr;
    QTimer* m_raiseTimer = nullptr;

    QRect m_desktop;
    bool m_dragging = false;
    QPoint m_anchor;
    QPoint m_last;
    std::optional<QRect> m_region; // set when a region was chosen
    bool m_keyboardGrabbed = false;
};
