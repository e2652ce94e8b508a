/*
 * Computes and paints the marching outline: paint draws the dash frame for a size, thickness and
 * phase, and nextPhase moves it on. region gives the frame's mask, and gripAt with dragged turns a
 * drag on the frame into new bounds. Both dash runs start at the top-left corner and meet at the
 * bottom-right one.
 */
#include "capture/FlashingOutline.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace FlashingOutline {

int thickness(int extraWidth) {
    // So the result is 1..256; a negative extra width gives 1.
    return std::clamp(extraWidth, 0, 255) + 1;
}

int nextPhase(int phase, int thickness) {
    phase += thickness;
    // For a phase not below 0 this wraps into 0..9: phase 7 at thickness 5 gives 12, then 2.
    while (phase >= DashPeriod)
        phase -= DashPeriod;
    return phase;
}

namespace {

// Where a run of dashes starts: the phase, pulled back by a period so that
// the first dash may begin before the corner.
int runStart(int phase) {
    // Phase 3 gives -7: red covers -7..-2, white -2..3, and the next red starts at 3.
    return phase > 0 ? phase - DashPeriod : phase;
}

// Where a run continues on the next edge after passing `length` pixels.
int continued(int position, int length) {
    position -= length;
    // A top edge 103 wide whose loop stopped at 110 leaves 7, which becomes -3 on the next edge.
    return position > 0 ? position - DashPeriod : position;
}

} // namespace

void paint(QPainter& painter, QSize size, int t, int phase) {
    const int w = size.width();
    const int h = size.height();
    const QColor red = QColor::fromRgba(Red);
    const QColor white = QColor::fromRgba(White);

    // Top edge, then down the right edge.  The right edge counts from row t,
    // so a dash there that ends inside the top edge's corner is left out.
    int a = runStart(phase);
    for (; a < w; a += DashPeriod) {
        painter.fillRect(QRect(a, 0, DashLength, t), red);
        painter.fillRect(QRect(a + DashLength, 0, DashLength, t), white);
    }
    a = continued(a, w);
    for (; a < h; a += DashPeriod) {
        for (int dash = 0; dash < 2; ++dash) {
            const int top = a + t + dash * DashLength;
            // Drops a dash lying wholly in rows 0..t, the top edge's corner: at t 3, a dash from
            // -2 to 3 is left out.
            if (top + DashLength > t)
                painter.fillRect(QRect(w - t, top, t, DashLength), dash == 0 ? red : white);
        }
    }

    // Left edge, then along the bottom edge.
    int b = runStart(phase);
    // This run also counts from row 0, so it paints over the corner square the top edge drew.
    for (; b < h; b += DashPeriod) {
        painter.fillRect(QRect(0, b, t, DashLength), red);
        painter.fillRect(QRect(0, b + DashLength, t, DashLength), white);
    }
    b = continued(b, h);
    for (; b < w; b += DashPeriod) {
        for (int dash = 0; dash < 2; ++dash) {
            const int left = b + dash * DashLength;
            // Unlike the right edge, there is no t offset here; only dashes ending at or before
            // column t are dropped.
            if (left + DashLength > t)
                painter.fillRect(QRect(left, h - t, DashLength, t), dash == 0 ? red : white);
        }
    }
}

void paint(QImage& image, int t, int phase) {
    QPainter painter(&image);
    paint(painter, image.size(), t, phase);
}

QRegion region(QSize size, int t, bool widthChanging, bool heightChanging) {
    const QRect whole(QPoint(0, 0), size);
    const int innerRight = widthChanging ? size.width() : size.width() - t;
    const int innerBottom = heightChanging ? size.height() : size.height() - t;
    // Size 100 x 50 at thickness 2 cuts out (2, 2, 96, 46); with the width changing, (2, 2, 98,
    // 46).
    return QRegion(whole).subtracted(QRegion(QRect(t, t, innerRight - t, innerBottom - t)));
}

Grip gripAt(QPoint p, QSize size) {
    const bool top = p.y() < GripMargin;
    const bool bottom = p.y() >= size.height() - GripMargin;
    // Right wins over left, and bottom over top, where the margins overlap on a small outline; in
    // a 100 x 50 outline (95, 3) is TopRight.
    if (p.x() >= size.width() - GripMargin)
        return bottom ? Grip::BottomRight : top ? Grip::TopRight : Grip::Right;
    if (p.x() < GripMargin)
        return bottom ? Grip::BottomLeft : top ? Grip::TopLeft : Grip::Left;
    if (top)
        return Grip::Top;
    if (bottom)
        return Grip::Bottom;
    return Grip::None;
}

bool changesWidth(Grip grip) {
    switch (grip) {
    case Grip::Left:
    case Grip::Right:
    case Grip::TopLeft:
    case Grip::TopRight:
    case Grip::BottomLeft:
    case Grip::BottomRight:
        return true;
    default:
        return false;
    }
}

bool changesHeight(Grip grip) {
    return grip != Grip::None && grip != Grip::Left && grip != Grip::Right;
}

QRect spanned(QPoint a, QPoint b) {
    return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                 std::abs(b.y() - a.y()));
}

// QRect(110, 60, -100, -50) becomes (10, 10, 100, 50).
QRect ordered(const QRect& rect) {
    // x() + width() rather than right(): QRect's right() is inclusive and
    // means something else for a negative width.
    return spanned(rect.topLeft(), QPoint(rect.x() + rect.width(), rect.y() + rect.height()));
}

// setWidth and setHeight keep the top-left corner fixed.
QRect withMinimumSize(const QRect& rect, QSize minimum) {
    QRect result = rect;
    if (result.width() < minimum.width())
        result.setWidth(minimum.width());
    if (result.height() < minimum.height())
        result.setHeight(minimum.height());
    return result;
}

QRect dragged(const QRect& start, Grip grip, QPoint delta, QSize minimum, QSize maximum) {
    int left = start.x();
    int top = start.y();
    int right = left + start.width();
    int bottom = top + start.height();
    const auto has = [grip](std::initializer_list<Grip> grips) {
        return std::find(grips.begin(), grips.end(), grip) != grips.end();
    };
    // std::clamp needs each minimum not to exceed its maximum; the opposite edge stays fixed.
    if (has({Grip::Left, Grip::TopLeft, Grip::BottomLeft}))
        left = std::clamp(left + delta.x(), right - maximum.width(), right - minimum.width());
    // Start (10, 10, 100, 50), delta (30, 0), maximum width 120: right clamps from 140 to 130.
    if (has({Grip::Right, Grip::TopRight, Grip::BottomRight}))
        right = std::clamp(right + delta.x(), left + minimum.width(), left + maximum.width());
    if (has({Grip::Top, Grip::TopLeft, Grip::TopRight}))
        top = std::clamp(top + delta.y(), bottom - maximum.height(), bottom - minimum.height());
    if (has({Grip::Bottom, Grip::BottomLeft, Grip::BottomRight}))
        bottom = std::clamp(bottom + delta.y(), top + minimum.height(), top + maximum.height());
    return QRect(left, top, right - left, bottom - top);
}

} // namespace FlashingOutline
