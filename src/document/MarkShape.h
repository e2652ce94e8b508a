#pragma once

#include "document/MarkRecord.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>

class Canvas;

// Geometry and painting of marks, widget-free and written once for the
// screen, the exports and the tests.
namespace MarkShape {

// The font of steps and text labels: one that every installation has, so
// a label takes the same room everywhere.
QString fontName();

// What a mark covers when painted, with a pixel to spare on every side.
QRect bounds(const MarkRecord& mark);
// The box a rectangle, ellipse or solid box fills: both corners included.
QRect box(const MarkRecord& mark);
// The three corners of an arrow's head (tip first); empty for a mark
// whose two ends meet.
QList<QPoint> arrowHead(const MarkRecord& mark);
// The radius of a step's disc.
int stepRadius(const MarkRecord& mark);

// Paints the mark; `number` is what a step shows.
void paint(Canvas& canvas, const MarkRecord& mark, int number);

// The numbers the steps among `marks` show, one for each mark (0 for
// those that are not steps): 1 for the first, one more for each after,
// and a step with a number of its own starts the count anew.
QList<int> stepNumbers(const QList<MarkRecord>& marks);

// What the comment list shows of the marks, in their order: a line for
// each step ("Step 3") and each text label ("Text label: Sign here", its
// first line), nothing for the other kinds.
QStringList listEntries(const QList<MarkRecord>& marks);

// Whether `point` touches the mark, `margin` pixels of slack around thin
// strokes.
bool hits(const MarkRecord& mark, QPoint point, int margin);
// The mark moved by `delta`.
MarkRecord moved(MarkRecord mark, QPoint delta);
// With Shift held: a line or arrow at a multiple of 45 degrees, a square
// box or a circle.  `end` is moved; the start stays.
QPoint constrained(qint32 kind, QPoint start, QPoint end);

// The handles that reshape a mark: an arrow's or line's two ends, a box's
// four corners; none for the others, which only move.
QList<QPoint> grips(const MarkRecord& mark);
// The mark with grip `grip` dragged to `point`.
MarkRecord withGripAt(MarkRecord mark, int grip, QPoint point);

} // namespace MarkShape
