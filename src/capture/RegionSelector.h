#pragma once

#include "capture/ScreenScaling.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QTimer;
class FlashingRectangle;
class FrozenDesktopView;

// The region overlay: the frozen desktop shown over the whole virtual
// desktop, on which the user drags the part to keep.  During the drag the
// arrow keys move the dragged corner by a pixel (with Shift by ten); any
// other key but a modifier gives up.  All coordinates it hands out are
// physical pixels, whatever the screens' scale.
class RegionSelector : public QDialog {
    Q_OBJECT
public:
    explicit RegionSelector(QWidget* parent = nullptr);
    ~RegionSelector() override;

    // Shows `frozen` (the grab of the whole virtual desktop) over `desktop`
    // (the virtual desktop's rectangle in physical pixels, may have a
    // negative origin) until the user drags a region or presses a key; the
    // region in virtual-desktop coordinates, or nothing when cancelled.
    std::optional<QRect> selectRegion(const QImage& frozen, const QRect& desktop);

    // Where the pointer is now, in physical pixels of the virtual desktop,
    // as the window system tells it.  Qt rounds pointer positions to whole
    // logical pixels, which at a scale such as 1.5 misses physical ones;
    // this puts them right while the pointer rests.
    void setPointerSource(std::function<QPoint()> source) { m_pointerSource = std::move(source); }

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
    // Moves the dragged corner to `corner` (virtual-desktop coordinates).
    void moveCorner(QPoint corner);
    void nudge(QKeyEvent* event);
    void finish();
    // The region the anchor and the corner span now, held on the desktop.
    QRect selectedRegion() const;
    // The physical pixel under the pointer in virtual-desktop coordinates,
    // kept on the overlay.
    QPoint desktopPoint(QMouseEvent* event) const;

    FrozenDesktopView* m_desktopImage = nullptr;
    FlashingRectangle* m_selection = nullptr;
    QTimer* m_raiseTimer = nullptr;

    QRect m_desktop;
    ScreenScaling m_scaling; // the screens while the overlay shows
    std::function<QPoint()> m_pointerSource;
    bool m_dragging = false;
    QPoint m_anchor;
    QPoint m_last;                 // the dragged corner
    QPoint m_pointer;              // the physical pixel under the pointer
    QPoint m_nudge;                // what the arrow keys added to the pointer's place
    std::optional<QRect> m_region; // set when a region was chosen
    bool m_keyboardGrabbed = false;
};
