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
// least `minOverlap` such rows.  `expected`, when it fits, wins (a plain
// page matches at many distances); else the smallest.  -1 when none.
int upwardShift(const QList<quint64>& before, const QList<quint64>& after, Band band,
                int minOverlap = 8, int expected = 0);

// The first offset o at which rows[i] == page[o + i] for every i; -1 when
// there is none.
int locate(const QList<quint64>& rows, const QList<quint64>& page);

// Where the page lies across a view, found from two grabs `shift` rows
// apart: the scroll bar is the run of columns at the right edge whose
// thumb does not follow the rows (with the plain track beside it), and the
// window's border lies beyond it, as wide on the left as on the right.
struct Columns {
    int left = 0; // the page's columns [left, right)
    int right = 0;
    int barRight = 0; // the scroll bar's columns [right, barRight)
    int track = -1;   // a column of the bare track beside the thumb, if any
    bool hasBar() const { return barRight > right; }
};
Columns pageColumns(const QImage& before, const QImage& after, Band band, int shift,
                    int searchWidth = 48);

} // namespace StripMatcher
