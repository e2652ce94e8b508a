#include "capture/StripMatcher.h"

namespace StripMatcher {

QList<quint64> rowHashes(const QImage& view, int ignoreRight) {
    const QImage rgb =
        view.format() == QImage::Format_RGB32 ? view : view.convertToFormat(QImage::Format_RGB32);
    const int width = qMax(0, rgb.width() - ignoreRight);
    QList<quint64> hashes;
    hashes.reserve(rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* p = reinterpret_cast<const quint32*>(rgb.constScanLine(y));
        quint64 h = 1469598103934665603ull; // FNV-1a over the pixels
        for (int x = 0; x < width; ++x) {
            h ^= p[x] & 0xffffffu;
            h *= 1099511628211ull;
        }
        hashes << h;
    }
    return hashes;
}

Band movingBand(const QList<quint64>& before, const QList<quint64>& after) {
    const int rows = int(qMin(before.size(), after.size()));
    Band band{0, rows};
    while (band.top < rows && before[band.top] == after[band.top])
        ++band.top;
    while (band.bottom > band.top && before[band.bottom - 1] == after[band.bottom - 1])
        --band.bottom;
    return band;
}

int upwardShift(const QList<quint64>& before, const QList<quint64>& after, Band band,
                int minOverlap) {
    for (int d = 1; band.bottom - band.top - d >= minOverlap; ++d) {
        bool same = true;
        for (int y = band.top; same && y + d < band.bottom; ++y)
            same = after[y] == before[y + d];
        if (same)
            return d;
    }
    return -1;
}

} // namespace StripMatcher
