/*
 * Computes the size read-out's text, the square of desktop pixels to enlarge, and where the
 * read-out and magnifier go beside the pointer so that they stay inside the bounds.
 */
#include "capture/OverlayAids.h"

#include <algorithm>

namespace OverlayAids {

QString sizeText(QSize size) {
    return QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height());
}

QRect magnifiedArea(QPoint pointer) {
    // Half of 15 is 7: a pointer at (100, 100) gives the square from (93, 93) to (107, 107), with
    // the pointer's pixel at its middle.
    const int half = MagnifiedPixels / 2;
    return QRect(pointer - QPoint(half, half), QSize(MagnifiedPixels, MagnifiedPixels));
}

Placement place(QPoint pointer, QSize readoutSize, const QRect& bounds) {
    const int side = MagnifiedPixels * Zoom + 2 * Border;
    const bool hasReadout = !readoutSize.isEmpty();
    const QSize block(std::max(side, hasReadout ? readoutSize.width() : 0),
                      side + (hasReadout ? readoutSize.height() + Spacing : 0));
    QPoint at = pointer + QPoint(Gap, Gap);
    // Without a read-out the block is 8 × 15 + 2 = 122 square; at pointer x 1850 on a desktop 1920
    // wide it would start at 1866 and overrun, so it moves to 1850 - 16 - 122 = 1712.
    if (at.x() + block.width() > bounds.left() + bounds.width())
        at.setX(pointer.x() - Gap - block.width());
    if (at.y() + block.height() > bounds.top() + bounds.height())
        at.setY(pointer.y() - Gap - block.height());
    // A desktop narrower than the aids gets them at its left (top) edge.
    at.setX(
        std::max(bounds.left(), std::min(at.x(), bounds.left() + bounds.width() - block.width())));
    at.setY(
        std::max(bounds.top(), std::min(at.y(), bounds.top() + bounds.height() - block.height())));
    Placement result;
    if (hasReadout) {
        result.readout = QRect(at, readoutSize);
        at.ry() += readoutSize.height() + Spacing;
    }
    result.magnifier = QRect(at, QSize(side, side));
    return result;
}

} // namespace OverlayAids
