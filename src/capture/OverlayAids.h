#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Where the region overlay puts its aids beside the pointer: the size of
// the selection and a magnifier of the pixels under the pointer.  All in
// physical pixels of the frozen desktop.
namespace OverlayAids {

// Pixels each way of the magnified square; odd, so the pointer's pixel
// sits in its middle.
inline constexpr int MagnifiedPixels = 15;
inline constexpr int Zoom = 8;
inline constexpr int Border = 1;
// Between the pointer and the aids, and between the two boxes.
inline constexpr int Gap = 16;
inline constexpr int Spacing = 4;

// "400 × 300"
QString sizeText(QSize size);

// The pixels shown enlarged for a pointer at `pointer`.
QRect magnifiedArea(QPoint pointer);

struct Placement {
    QRect readout;   // empty when there is no read-out
    QRect magnifier; // the magnified pixels and their border
};

// Below and right of the pointer, the read-out above the magnifier; flipped
// to the other side of the pointer where they would leave `bounds`, and
// never outside it while it is large enough to hold them.
Placement place(QPoint pointer, QSize readoutSize, const QRect& bounds);

} // namespace OverlayAids
