#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

// The mouse pointer's picture (premultiplied ARGB) and where its top-left
// corner is on the virtual desktop.
struct PointerImage {
    QImage image;
    QPoint topLeft;
};

// Where screen pixels come from.  Coordinates are those of the virtual
// desktop that spans all monitors (a monitor left of the primary one has
// negative x).
class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    // The monitors' full rectangles, in the system's enumeration order.
    virtual QList<QRect> monitors() const = 0;
    // The union of all monitors.
    virtual QRect virtualDesktop() const = 0;

    // Copies the screen rectangle `area` into `target` (Format_RGB32, made
    // by the caller) with its top-left at `at`, clipped to `target` and to
    // the screen.  Pixels are copied once, straight into the target.  False
    // when the screen could not be read (the target is then left as it was
    // for the parts not copied).
    virtual bool grabInto(QImage& target, const QPoint& at, const QRect& area) = 0;

    // Gets ready for grabs of up to `size` pixels, so the next one pays no
    // set-up; may take a moment.  Grabs work without it.
    virtual void prepareGrabs(const QSize& size) { Q_UNUSED(size); }

    // The pointer as the screen shows it now; nothing where the platform
    // cannot tell.  Grabs never contain it.
    virtual std::optional<PointerImage> pointerImage() { return std::nullopt; }

    // Why the last grab gave no pixels, to be told to the user; empty after
    // a grab that worked.  `cancelled`: the user said no in the desktop's
    // own dialog, so there is nothing to explain.
    virtual QString lastError(bool* cancelled = nullptr) const {
        if (cancelled)
            *cancelled = false;
        return {};
    }
};

// The X11 screen (MIT-SHM when the server offers it); null off X11.
std::unique_ptr<ScreenSource> createX11ScreenSource();
