#pragma once

#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QSize>

class QImage;
class QPainter;

// The geometry and the picture of the selection outline: a frame of red and
// white dashes that march around a rectangle.  Rectangles here follow the
// "right and bottom are exclusive" reading: a rectangle spanned by the
// points (10, 10) and (110, 60) is 100 x 50 pixels.
namespace FlashingOutline {

inline constexpr int DashLength = 5;
inline constexpr int DashPeriod = 10;
inline constexpr int GripMargin = 7;
inline constexpr QRgb Red = 0xffff0000;
inline constexpr QRgb White = 0xffffffff;

// The outline's thickness for an extra width (kept within 0..255).
int thickness(int extraWidth);

// The phase after one animation step; the dashes move by the thickness.
int nextPhase(int phase, int thickness);

// Paints the dashes of a `size` outline, `thickness` pixels thick, at
// `phase`.  Only the frame is painted; the inside is left alone.
void paint(QPainter& painter, QSize size, int thickness, int phase);
void paint(QImage& image, int thickness, int phase);

// The visible (and clickable) part of an outline of `size`: the frame.
// While the user drags the width (height), the right (bottom) side is left
// open, so the frame of the previous size never shows as a stray line inside
// the grown outline before the region catches up.
QRegion region(QSize size, int thickness, bool widthChanging = false, bool heightChanging = false);

// Which edge or corner a point of the outline grabs.
enum class Grip { None, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
Grip gripAt(QPoint point, QSize size);
bool changesWidth(Grip grip);
bool changesHeight(Grip grip);

// The rectangle spanned by two corners, in either order.
QRect spanned(QPoint a, QPoint b);
// `rect` with its corners ordered: a negative width or height means the
// right (bottom) edge lies left of (above) the left (top) one.
QRect ordered(const QRect& rect);

// A rectangle narrower (lower) than the minimum grows to the right (down).
QRect withMinimumSize(const QRect& rect, QSize minimum);

// The bounds after dragging `grip` of `start` by `delta`; the opposite
// edges stay put and the size stays within minimum..maximum.
QRect dragged(const QRect& start, Grip grip, QPoint delta, QSize minimum, QSize maximum);

} // namespace FlashingOutline
