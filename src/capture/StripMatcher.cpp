/*
 * Finds how far a view scrolled between two grabs. Each row is hashed, rows that stay equal at the
 * top and bottom are trimmed away, and the remaining band is matched at upward offsets. locate
 * finds a run of hashed rows within a longer page. pageColumns then uses the found shift to
 * separate the scroll bar and the side borders from the page.
 */
#include "capture/StripMatcher.h"

#include <cstring>

namespace StripMatcher {

QList<quint64> rowHashes(const QImage& view, int ignoreRight) {
    const QImage rgb =
        view.format() == QImage::Format_RGB32 ? view : view.convertToFormat(QImage::Format_RGB32);
    // If ignoreRight is at least the width, no pixels are hashed and every row gets the same
    // starting value.
    const int width = qMax(0, rgb.width() - ignoreRight);
    QList<quint64> hashes;
    hashes.reserve(rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* p = reinterpret_cast<const quint32*>(rgb.constScanLine(y));
        quint64 h = 1469598103934665603ull; // FNV-1a over the pixels
        for (int x = 0; x < width; ++x) {
            // Only the colour bytes are hashed; the top byte is masked out.
            h ^= p[x] & 0xffffffu;
            h *= 1099511628211ull;
        }
        hashes << h;
    }
    return hashes;
}

Band movingBand(const QList<quint64>& before, const QList<quint64>& after) {
    // Only rows present in both lists are compared.
    const int rows = int(qMin(before.size(), after.size()));
    Band band{0, rows};
    while (band.top < rows && before[band.top] == after[band.top])
        ++band.top;
    // Stops at top, so identical lists give top == bottom == rows, an empty band.
    while (band.bottom > band.top && before[band.bottom - 1] == after[band.bottom - 1])
        --band.bottom;
    return band;
}

int upwardShift(const QList<quint64>& before, const QList<quint64>& after, Band band,
                int minOverlap, int expected) {
    // Rows whose partner y + d falls below the band are not checked, so the overlap shrinks as d
    // grows.
    const auto matches = [&](int d) {
        for (int y = band.top; y + d < band.bottom; ++y)
            if (after[y] != before[y + d])
                return false;
        return true;
    };
    // Overlap is the band height minus d. With a 100-row band and minOverlap 8, distances up to 92
    // qualify.
    if (expected > 0 && band.bottom - band.top - expected >= minOverlap && matches(expected))
        return expected;
    for (int d = 1; band.bottom - band.top - d >= minOverlap; ++d)
        if (matches(d))
            return d;
    return -1;
}

int locate(const QList<quint64>& rows, const QList<quint64>& page) {
    if (rows.isEmpty())
        return -1;
    // The window must fit inside page, so a page shorter than rows gives -1.
    for (qsizetype o = 0; o + rows.size() <= page.size(); ++o) {
        qsizetype i = 0;
        while (i < rows.size() && rows[i] == page[o + i])
            ++i;
        if (i == rows.size())
            return int(o);
    }
    return -1;
}

namespace {

// One colour down the whole band of both grabs: a border, the bare track.
bool plainColumn(const QImage& before, const QImage& after, Band band, int x, QRgb colour) {
    for (int y = band.top; y < band.bottom; ++y)
        if (before.pixel(x, y) != colour || after.pixel(x, y) != colour)
            return false;
    return true;
}

} // namespace

Columns pageColumns(const QImage& before, const QImage& after, Band band, int shift,
                    int searchWidth) {
    const int width = after.width();
    Columns c{0, width, width};
    // True when column x of after equals column x of before, shift rows lower, across the band.
    const auto follows = [&](int x) {
        for (int y = band.top; y + shift < band.bottom; ++y)
            if (after.pixel(x, y) != before.pixel(x, y + shift))
                return false;
        return true;
    };
    int thumbLeft = -1, thumbRight = -1;
    // Scans right to left over at most searchWidth columns. thumbRight is fixed at the rightmost
    // column that does not follow, thumbLeft at the leftmost. Columns between them that do follow
    // stay in the thumb.
    for (int x = width - 1; x >= qMax(0, width - searchWidth); --x) {
        if (follows(x))
            continue;
        thumbLeft = x;
        if (thumbRight < 0)
            thumbRight = x + 1;
    }
    // Nothing moved on its own, or nothing moved at all: the whole width is page, with no bar.
    if (thumbLeft < 0 || band.isEmpty())
        return c;
    // The track beside the thumb is as plain as a border: it goes with the
    // bar only when it has the colour seen right of the thumb.
    c.right = thumbLeft;
    c.barRight = thumbRight;
    constexpr int MostPadding = 6;
    if (thumbRight < width) {
        const QRgb track = after.pixel(thumbRight, band.top);
        // Up to six plain columns are added to the bar's right side, then up to six are taken from
        // the page's right side.
        for (int n = 0; n < MostPadding && c.barRight < width &&
                        plainColumn(before, after, band, c.barRight, track);
             ++n)
            ++c.barRight;
        for (int n = 0;
             n < MostPadding && c.right > 0 && plainColumn(before, after, band, c.right - 1, track);
             ++n)
            --c.right;
        // The left side wins when both grew.
        if (c.right < thumbLeft)
            c.track = c.right;
        else if (c.barRight > thumbRight)
            c.track = c.barRight - 1;
    }
    // Width 1000 and barRight 996 give a border of 4. left becomes 4 only if each of columns 0–3
    // is one colour down the band in both grabs, and 4 < right.
    const int border = width - c.barRight;
    bool plainBorder = border < c.right;
    for (int x = 0; plainBorder && x < border; ++x)
        plainBorder = plainColumn(before, after, band, x, after.pixel(x, band.top));
    if (plainBorder)
        c.left = border;
    return c;
}

} // namespace StripMatcher
