/*
 * Paints, measures, hit-tests and reshapes the marks stored as MarkRecord values, with a switch on
 * Kind in each entry point. The anonymous helpers paint one kind each, and the public functions
 * paint() and hits() choose among them. bounds() and the painters share the same sizes:
 * labelRect(), stepRadius(), headLength() and box(). A list of marks needs stepNumbers() first,
 * because each step's shown number depends on the steps before it. Every mark is kept as a value,
 * so moved() and withGripAt() return changed copies and leave the original alone.
 */
#include "document/MarkShape.h"

#include "document/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QPoint first(const MarkRecord& m) {
    return {m.X1, m.Y1};
}
QPoint second(const MarkRecord& m) {
    return {m.X2, m.Y2};
}

// Grows with the stroke. A width of 3 gives a head 4*3+8 = 20 pixels long, and a width of 0 or
// less counts as 1.
int headLength(const MarkRecord& m) {
    return 4 * std::max(1, m.Width) + 8;
}

// Projects p onto the line through a and b, clamps the projection to the segment, and measures to
// that foot. When a equals b the length is zero, so t is 0 and the result is the distance to a.
double segmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t =
        length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

QFont labelFont(const MarkRecord& m) {
    return Canvas::fontFor(MarkShape::fontName(), m.FontSize);
}

// The text cell of a label, from its top-left corner, padded for its
// background.
QRect labelRect(const MarkRecord& m) {
    // The 1<<20 square is large enough that text is not cut short while it is measured. An empty
    // label is measured as a space, so it still gets a cell that can be seen and clicked. The +6
    // and +4 give 3 pixels of padding left and right and 2 above and below, which paintLabel
    // removes again.
    const QFontMetrics metrics(labelFont(m));
    const QRect text = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                                            m.Text.isEmpty() ? QStringLiteral(" ") : m.Text);
    return QRect(m.X1, m.Y1, text.width() + 6, text.height() + 4);
}

// A plain line is drawn whole. An arrow is drawn as a flat-ended shaft plus a filled triangle from
// arrowHead().
void paintLine(QPainter& painter, const MarkRecord& m) {
    QPen pen(toQColor(m.Color), std::max(1, m.Width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QList<QPoint> head = MarkShape::arrowHead(m);
    if (head.isEmpty()) {
        painter.drawLine(first(m), second(m));
        return;
    }
    // The shaft stops inside the head, so its round end never pokes out
    // beside the point.
    const QPointF base = (QPointF(head[1]) + QPointF(head[2])) / 2;
    // A round cap would reach half a pen width past the end of the shaft.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // The shaft ends 30% of the way from the head's base to its tip. With a 20-pixel head, that is
    // 6 pixels into the triangle.
    painter.drawLine(QPointF(first(m)), base + (QPointF(second(m)) - base) * 0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(m.Color));
    painter.drawPolygon(QPolygon(head));
}

// A filled disc in Color with the number centred on it in bold. Fill is used as the colour of the
// number, and white is used when Fill is none.
void paintStep(QPainter& painter, const MarkRecord& m, int number) {
    const int r = MarkShape::stepRadius(m);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(m.Color));
    painter.drawEllipse(QPoint(m.X1, m.Y1), r, r);
    painter.setPen(m.Fill == ColourNone ? QColor(Qt::white) : toQColor(m.Fill));
    QFont font = labelFont(m);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(m.X1 - r, m.Y1 - r, 2 * r, 2 * r), Qt::AlignCenter,
                     QString::number(number));
}

// Draws the background only when there is a Fill. The text goes inside the padding that
// labelRect() added.
void paintLabel(QPainter& painter, const MarkRecord& m) {
    const QRect cell = labelRect(m);
    if (m.Fill != ColourNone)
        painter.fillRect(cell, toQColor(m.Fill));
    painter.setPen(toQColor(m.Color));
    painter.setFont(labelFont(m));
    painter.drawText(cell.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                     m.Text);
}

// Draws the outline as four filled strips so each edge is exactly w pixels thick. w never exceeds
// the box, so a box 2 pixels wide with a width of 5 is drawn solid.
void paintBox(QPainter& painter, const MarkRecord& m) {
    const QRect box = MarkShape::box(m);
    if (m.Fill != ColourNone)
        painter.fillRect(box, toQColor(m.Fill));
    // The outline lies inside the box, so what is drawn is what was dragged.
    const int w = std::min({std::max(1, m.Width), box.width(), box.height()});
    const QColor colour = toQColor(m.Color);
    painter.fillRect(QRect(box.left(), box.top(), box.width(), w), colour);
    // box.bottom() is the last row. For rows 0 to 9 with w 3, the bottom strip covers rows 7 to 9.
    painter.fillRect(QRect(box.left(), box.bottom() - w + 1, box.width(), w), colour);
    painter.fillRect(QRect(box.left(), box.top(), w, box.height()), colour);
    painter.fillRect(QRect(box.right() - w + 1, box.top(), w, box.height()), colour);
}

void paintEllipse(QPainter& painter, const MarkRecord& m) {
    const QRectF box = MarkShape::box(m);
    // The pen is centred on its path, so insetting by w/2 and adding 1 on the right and bottom
    // keeps the stroke within the dragged pixels. For corners 0 and 9 with a width of 4, the path
    // runs from 2 to 8 and the ink from 0 to 10, which is pixels 0 to 9.
    const double w = std::max(1, m.Width);
    painter.setPen(QPen(toQColor(m.Color), w));
    painter.setBrush(m.Fill == ColourNone ? QBrush(Qt::NoBrush) : QBrush(toQColor(m.Fill)));
    // QRect's right edge is its last pixel; the ellipse spans the pixels.
    painter.drawEllipse(box.adjusted(w / 2, w / 2, 1 - w / 2, 1 - w / 2));
}

void paintStroke(QPainter& painter, const MarkRecord& m) {
    if (m.Points.isEmpty())
        return;
    painter.setPen(
        QPen(toQColor(m.Color), std::max(1, m.Width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A path with a single point draws nothing, so a lone point is drawn as a dot with the round
    // pen.
    if (m.Points.size() == 1) {
        painter.drawPoint(m.Points.first());
        return;
    }
    // One path, so the translucent stroke does not darken where it
    // crosses itself.
    QPainterPath path(m.Points.first());
    for (qsizetype i = 1; i < m.Points.size(); ++i)
        path.lineTo(m.Points[i]);
    painter.drawPath(path);
}

} // namespace

namespace MarkShape {

QString fontName() {
    return QStringLiteral("DejaVu Sans");
}

QRect box(const MarkRecord& m) {
    // Both corners are inside, whichever way the box was dragged.
    return QRect(QPoint(std::min(m.X1, m.X2), std::min(m.Y1, m.Y2)),
                 QPoint(std::max(m.X1, m.X2), std::max(m.Y1, m.Y2)));
}

// Converts points to pixels at 96 dpi, rounded to the nearest pixel, and takes four fifths of that
// plus 4. A size of 12 gives (1152+36)/72 = 16 pixels, then 16*4/5+4 = 16.
int stepRadius(const MarkRecord& m) {
    const int pixels = (std::max(1, m.FontSize) * 96 + 36) / 72;
    return pixels * 4 / 5 + 4;
}

// Returns nothing for kinds other than Arrow. It also returns nothing when the ends are less than
// a pixel apart, because there would then be no direction to build the head along.
QList<QPoint> arrowHead(const MarkRecord& m) {
    const QPointF a = first(m), b = second(m);
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (m.Kind != MarkRecord::Arrow || length < 1)
        return {};
    const QPointF along = (b - a) / length, across(-along.y(), along.x());
    const double l = headLength(m), half = l * 0.45;
    // The base lies headLength() back from the tip. Its two corners sit 0.45 of that length to
    // each side, which is 9 pixels for a 20-pixel head.
    const QPointF base = b - along * l;
    return {second(m), (base + across * half).toPoint(), (base - across * half).toPoint()};
}

// Each case adds room for the pen, and for an arrow also the head. An arrow of width 3 grows its
// box by 3+20+2 = 25 on every side.
QRect bounds(const MarkRecord& m) {
    const int w = std::max(1, m.Width);
    switch (m.Kind) {
    case MarkRecord::Arrow:
    case MarkRecord::Line: {
        const int reach = w + (m.Kind == MarkRecord::Arrow ? headLength(m) : 0) + 2;
        return box(m).adjusted(-reach, -reach, reach, reach);
    }
    case MarkRecord::Highlighter: {
        QRect r;
        for (const QPoint& p : m.Points)
            r |= QRect(p, QSize(1, 1));
        return r.adjusted(-w - 2, -w - 2, w + 2, w + 2);
    }
    case MarkRecord::Step: {
        const int r = stepRadius(m) + 2;
        return QRect(m.X1 - r, m.Y1 - r, 2 * r + 1, 2 * r + 1);
    }
    case MarkRecord::TextLabel:
        return labelRect(m).adjusted(-1, -1, 1, 1);
    case MarkRecord::Ellipse:
        return box(m).adjusted(-2, -2, 2, 2);
    default:
        return box(m).adjusted(-1, -1, 1, 1);
    }
}

// Changes opacity, hints, composition, pen and brush on the canvas's painter, and save() with
// restore() keeps these from carrying over to the next mark.
void paint(Canvas& canvas, const MarkRecord& m, int number) {
    QPainter& painter = canvas.painter();
    painter.save();
    const bool solid = m.Kind == MarkRecord::SolidBox;
    // Opacity is clamped to 0 to 100 percent. A solid box ignores it.
    painter.setOpacity(solid ? 1.0 : std::clamp(m.Opacity, 0, 100) / 100.0);
    // Square shapes stay crisp; curves and slopes are smoothed.
    painter.setRenderHint(QPainter::Antialiasing, !(solid || m.Kind == MarkRecord::Rectangle));
    switch (m.Kind) {
    case MarkRecord::Arrow:
    case MarkRecord::Line:
        paintLine(painter, m);
        break;
    case MarkRecord::Rectangle:
        paintBox(painter, m);
        break;
    case MarkRecord::Ellipse:
        paintEllipse(painter, m);
        break;
    case MarkRecord::Highlighter:
        paintStroke(painter, m);
        break;
    case MarkRecord::Step:
        paintStep(painter, m, number);
        break;
    case MarkRecord::TextLabel:
        paintLabel(painter, m);
        break;
    case MarkRecord::SolidBox:
        // Every pixel replaced: nothing of what was under it survives in
        // the picture that is shown, exported or sent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // A solid box with no colour is filled black.
        painter.fillRect(box(m), m.Color == ColourNone ? QColor(Qt::black) : toQColor(m.Color));
        break;
    default:
        break;
    }
    painter.restore();
}

// A step with a Number above 0 restarts the count from that number. Other marks take 0 and leave
// the count alone. Steps numbered 0, 0, 5, 0 show 1, 2, 5, 6.
QList<int> stepNumbers(const QList<MarkRecord>& marks) {
    QList<int> numbers;
    numbers.reserve(marks.size());
    int next = 1;
    for (const MarkRecord& m : marks) {
        if (m.Kind != MarkRecord::Step) {
            numbers.append(0);
            continue;
        }
        if (m.Number > 0)
            next = m.Number;
        numbers.append(next++);
    }
    return numbers;
}

QStringList listEntries(const QList<MarkRecord>& marks) {
    const QList<int> numbers = stepNumbers(marks);
    QStringList entries;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        // section() with the CR or LF pattern and field 0 keeps the text up to its first line
        // break.
        if (marks[i].Kind == MarkRecord::Step)
            entries.append(QStringLiteral("Step %1").arg(numbers[i]));
        else if (marks[i].Kind == MarkRecord::TextLabel)
            entries.append(QStringLiteral("Text label: %1")
                               .arg(marks[i].Text.section(
                                   QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0)));
    }
    return entries;
}

bool hits(const MarkRecord& m, QPoint point, int margin) {
    // Half the pen width plus the margin, so a wider stroke is easier to hit.
    const double slack = std::max(1, m.Width) / 2.0 + margin;
    switch (m.Kind) {
    case MarkRecord::Arrow:
    case MarkRecord::Line: {
        if (segmentDistance(point, first(m), second(m)) <= slack)
            return true;
        const QList<QPoint> head = arrowHead(m);
        if (head.isEmpty())
            return false;
        // The head's edges are tested with margin alone. The shaft's slack does not apply to them.
        for (int i = 0; i < 3; ++i)
            if (segmentDistance(point, head[i], head[(i + 1) % 3]) <= margin)
                return true;
        return QPolygon(head).containsPoint(point, Qt::OddEvenFill);
    }
    case MarkRecord::Highlighter:
        // Each point is tested against the segment to the point before it. Point 0 is paired with
        // itself, which makes a stroke of one point a dot.
        for (qsizetype i = 0; i < m.Points.size(); ++i)
            if (segmentDistance(point, m.Points[i], m.Points[std::max<qsizetype>(0, i - 1)]) <=
                slack)
                return true;
        return false;
    case MarkRecord::Step: {
        const QPoint d = point - first(m);
        return std::hypot(d.x(), d.y()) <= stepRadius(m) + margin;
    }
    case MarkRecord::TextLabel:
        return labelRect(m).adjusted(-margin, -margin, margin, margin).contains(point);
    case MarkRecord::SolidBox:
        return box(m).adjusted(-margin, -margin, margin, margin).contains(point);
    case MarkRecord::Rectangle: {
        const QRect outer = box(m).adjusted(-margin, -margin, margin, margin);
        // A box without Fill is hit only on a ring that is the margin wide outside and the width
        // plus margin wide inside. A filled box is hit anywhere inside.
        const int in = std::max(1, m.Width) + margin;
        return outer.contains(point) &&
               (m.Fill != ColourNone || !box(m).adjusted(in, in, -in, -in).contains(point));
    }
    case MarkRecord::Ellipse: {
        // The +1 makes the ellipse cover the last pixel. The 0.5 below tests the centre of the
        // pixel rather than its corner.
        const QRectF b = QRectF(box(m)).adjusted(0, 0, 1, 1);
        const QPointF c = b.center(), d = QPointF(point) + QPointF(0.5, 0.5) - c;
        const auto inside = [&](double grow) {
            const double a = b.width() / 2 + grow, e = b.height() / 2 + grow;
            // Once the inner ellipse shrinks to nothing, the ring fills the whole ellipse.
            if (a <= 0 || e <= 0)
                return false;
            return (d.x() * d.x()) / (a * a) + (d.y() * d.y()) / (e * e) <= 1;
        };
        // The ellipse equivalent of the rectangle's ring test.
        return inside(margin) && (m.Fill != ColourNone || !inside(-std::max(1, m.Width) - margin));
    }
    default:
        return false;
    }
}

// The copy is moved, including every highlighter point.
MarkRecord moved(MarkRecord m, QPoint delta) {
    m.X1 += delta.x();
    m.Y1 += delta.y();
    m.X2 += delta.x();
    m.Y2 += delta.y();
    for (QPoint& p : m.Points)
        p += delta;
    return m;
}

QPoint constrained(qint32 kind, QPoint start, QPoint end) {
    const QPoint d = end - start;
    if (kind == MarkRecord::Arrow || kind == MarkRecord::Line) {
        if (d.isNull())
            return end;
        const double eighth = M_PI / 4;
        // Rounds the angle to the nearest multiple of 45 degrees and keeps the length. A drag of
        // (10, 3) is about 0.37 eighths, which rounds to 0 degrees, and its length of 10.44 gives
        // the end start+(10, 0).
        const double angle = std::round(std::atan2(d.y(), d.x()) / eighth) * eighth;
        const double length = std::hypot(d.x(), d.y());
        return start + QPoint(int(std::lround(length * std::cos(angle))),
                              int(std::lround(length * std::sin(angle))));
    }
    if (kind == MarkRecord::Rectangle || kind == MarkRecord::Ellipse ||
        kind == MarkRecord::SolidBox) {
        // Takes the longer side and keeps the direction of each axis. A drag of (-4, 7) becomes
        // (-7, 7).
        const int side = std::max(std::abs(d.x()), std::abs(d.y()));
        return start + QPoint(d.x() < 0 ? -side : side, d.y() < 0 ? -side : side);
    }
    return end;
}

// Corners go round the box in order: (X1,Y1), (X2,Y1), (X2,Y2), (X1,Y2). withGripAt() uses the
// same indexes.
QList<QPoint> grips(const MarkRecord& m) {
    switch (m.Kind) {
    case MarkRecord::Arrow:
    case MarkRecord::Line:
        return {first(m), second(m)};
    case MarkRecord::Rectangle:
    case MarkRecord::Ellipse:
    case MarkRecord::SolidBox:
        return {first(m), QPoint(m.X2, m.Y1), second(m), QPoint(m.X1, m.Y2)};
    default:
        return {};
    }
}

MarkRecord withGripAt(MarkRecord m, int grip, QPoint point) {
    const bool box = m.Kind != MarkRecord::Arrow && m.Kind != MarkRecord::Line;
    // For boxes, grip 3 moves X1 and Y2, and grip 1 moves X2 and Y1. For lines, any grip other
    // than 0 moves the second end.
    if (grip == 0 || (box && grip == 3))
        m.X1 = point.x();
    else
        m.X2 = point.x();
    if (grip == 0 || (box && grip == 1))
        m.Y1 = point.y();
    else
        m.Y2 = point.y();
    return m;
}

} // namespace MarkShape
