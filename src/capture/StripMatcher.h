#pragma once

#include <QImage>
#include <QList>

// How far the content of a view moved between two grabs of it, found by
// matching rows: a band at the top and at the bottom that stays (the
// browser's bars, a fixed header or footer) is left out of the match.
namespace StripMatcher {

// One hash per row over the columns [0, width - ignoreRight): the right
// edge holds the scroll bar, whose thumb moves on its own.
QList<quint64> rowHashes(const QImage& view, int ignoreRight);

// The rows [top, bottom) between which the two grabs differ; empty (top ==
// bottom) when they are the same.
struct Band {
    int top = 0;
    int bottom = 0;
    bool isEmpty() const { return top >= bottom; }
};
Band movingBand(const QList<quint64>& before, const QList<quint64>& after);

// The distance d > 0 by which the rows of `band` moved up: after[y] ==
// before[y + d] for every row y of the band that has a partner, with at
// least `minOverlap` such rows.  Of several, the smallest.  -1 when none.
int upwardShift(const QList<quint64>& before, const QList<quint64>& after, Band band,
                int minOverlap = 8);

} // namespace StripMatcher
