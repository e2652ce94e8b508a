/*
 * Pixelates an area by laying a square grid through a given origin and filling each grid cell,
 * clipped to the area, with the rounded mean of its red, green, blue and alpha values. blockSize()
 * picks the grid size from the area; pixelate() first converts the picture to a 32-bit format,
 * because fillMean() reads and writes pixels as QRgb words.
 */
#include "document/Redaction.h"

#include <algorithm>

namespace Redaction {

int blockSize(QSize area) {
    // For example 100×30 gives 30/4 = 7, raised to 12; 400×300 gives 75, lowered to 64.
    return std::clamp(std::min(area.width(), area.height()) / 4, MinBlock, MaxBlock);
}

namespace {

// The first grid line at or before `value`.
int gridStart(int value, int origin, int block) {
    // The remainder keeps the sign of value - origin, so a value before the origin needs the block
    // added: value 5, origin 12, block 12 gives -7, then 5, so the grid line at 0.
    const int offset = (value - origin) % block;
    return value - (offset < 0 ? offset + block : offset);
}

void fillMean(QImage& picture, const QRect& cell) {
    quint64 sum[4] = {};
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb p = line[x];
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
            sum[3] += qAlpha(p);
        }
    }
    const quint64 n = quint64(cell.width()) * quint64(cell.height());
    // Adding n/2 rounds to nearest instead of down: a total of 5 over 2 pixels gives 3.
    const auto mean = [n](quint64 total) { return int((total + n / 2) / n); };
    const QRgb fill = qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]));
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(line + cell.left(), line + cell.right() + 1, fill);
    }
}

} // namespace

void pixelate(QImage& picture, const QRect& area, QPoint gridOrigin, int block) {
    const QRect r = area & picture.rect();
    if (r.isEmpty() || block < 1)
        return;
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32);
    }
    for (int y = gridStart(r.top(), gridOrigin.y(), block); y <= r.bottom(); y += block)
        for (int x = gridStart(r.left(), gridOrigin.x(), block); x <= r.right(); x += block)
            fillMean(picture, QRect(x, y, block, block) & r);
}

} // namespace Redaction
