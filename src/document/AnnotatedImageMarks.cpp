// The marks of an AnnotatedImage: their list, the marked picture the
// comments lie on, and painting them again where they change.

#include "document/AnnotatedImage.h"
#include "document/MarkShape.h"

#include <algorithm>

namespace {

// These are the ranges usable() clamps stored fields into: coordinates within ±(1 << 24), pen
// width 1..100, font size 1..999 and step number 0..1000000.
constexpr int CoordinateLimit = 1 << 24;
constexpr int WidthLimit = 100;
constexpr int FontSizeLimit = 999;
constexpr int NumberLimit = 1000000;

// A stored mark as the picture can use it: a damaged or hostile file may
// hold any number in any field.
MarkRecord usable(MarkRecord m) {
    // An unknown kind above the range becomes the last kind, and a negative one becomes kind 0.
    m.Kind = std::clamp(m.Kind, 0, MarkRecord::KindCount - 1);
    for (qint32* coordinate : {&m.X1, &m.Y1, &m.X2, &m.Y2})
        *coordinate = std::clamp(*coordinate, -CoordinateLimit, CoordinateLimit);
    for (QPoint& p : m.Points)
        p = QPoint(std::clamp(p.x(), -CoordinateLimit, CoordinateLimit),
                   std::clamp(p.y(), -CoordinateLimit, CoordinateLimit));
    m.Width = std::clamp(m.Width, 1, WidthLimit);
    m.Opacity = std::clamp(m.Opacity, 0, 100);
    m.FontSize = std::clamp(m.FontSize, 1, FontSizeLimit);
    m.Number = std::clamp(m.Number, 0, NumberLimit);
    // A default QRect is null, and |= with a null rectangle yields the other one. The inclusive
    // right() and bottom() then give the outermost points: points (2,3) and (10,5) give corners
    // (2,3) and (10,5).
    if (m.Kind == MarkRecord::Highlighter && !m.Points.isEmpty()) {
        // The corners follow the stroke, whatever the file says.
        QRect r;
        for (const QPoint& p : m.Points)
            r |= QRect(p, QSize(1, 1));
        m.X1 = r.left();
        m.Y1 = r.top();
        m.X2 = r.right();
        m.Y2 = r.bottom();
    }
    return m;
}

} // namespace

void AnnotatedImage::setMarks(const QList<MarkRecord>& marks) {
    // Each stored mark is clamped on the way in. The whole picture is repainted only once a work
    // picture exists, but listeners are told in every case.
    m_marks.clear();
    m_marks.reserve(marks.size());
    for (const MarkRecord& m : marks)
        m_marks.append(usable(m));
    if (!m_workImage.isNull())
        redrawComments();
    notifyComments();
}

int AnnotatedImage::appendMark(const MarkRecord& mark) {
    const bool first = m_marks.isEmpty();
    m_marks.append(usable(mark));
    // With no mark before, rebuildMarked has left the marked picture null, so there is nothing to
    // patch and everything is redrawn. Later marks repaint only their own bounds.
    if (first)
        redrawComments();
    else
        repaintMarks(MarkShape::bounds(m_marks.last()));
    notifyComments();
    // The new mark is always last, so its index is the count minus one.
    return markCount() - 1;
}

void AnnotatedImage::setMark(int index, const MarkRecord& mark) {
    // An index out of range is ignored without notification.
    if (index < 0 || index >= markCount())
        return;
    const MarkRecord before = m_marks[index];
    m_marks[index] = usable(mark);
    // Both the old and the new bounds are repainted, so the place a moved mark left is wiped as
    // well.
    QRect area = MarkShape::bounds(before) | MarkShape::bounds(m_marks[index]);
    // A step's new start number changes the numbers of the steps after it.
    if (before.Kind == MarkRecord::Step && before.Number != m_marks[index].Number)
        for (int i = index + 1; i < markCount(); ++i)
            if (m_marks[i].Kind == MarkRecord::Step)
                area |= MarkShape::bounds(m_marks[i]);
    repaintMarks(area);
    notifyComments();
}

void AnnotatedImage::deleteMark(int index) {
    if (index < 0 || index >= markCount())
        return;
    QRect area = MarkShape::bounds(m_marks[index]);
    // Later steps are renumbered once this step is gone, so their bounds are gathered before
    // removeAt shifts the indices.
    if (m_marks[index].Kind == MarkRecord::Step)
        for (int i = index + 1; i < markCount(); ++i)
            if (m_marks[i].Kind == MarkRecord::Step)
                area |= MarkShape::bounds(m_marks[i]);
    m_marks.removeAt(index);
    // Once no mark is left, there is no marked picture to patch, so everything is redrawn.
    if (m_marks.isEmpty())
        redrawComments();
    else
        repaintMarks(area);
    notifyComments();
}

int AnnotatedImage::markAt(QPoint point, int first) const {
    const int margin = 3;
    // A hit on `first` wins, so an already picked mark stays picked under overlapping ones.
    // Otherwise the search runs from the last mark, the one painted on top, within a 3-pixel
    // margin; it returns -1 when nothing is hit.
    if (first >= 0 && first < markCount() && MarkShape::hits(m_marks[first], point, margin))
        return first;
    for (int i = markCount() - 1; i >= 0; --i)
        if (MarkShape::hits(m_marks[i], point, margin))
            return i;
    return -1;
}

QList<int> AnnotatedImage::stepNumbers() const {
    return MarkShape::stepNumbers(m_marks);
}

void AnnotatedImage::rebuildMarked() {
    if (m_marks.isEmpty() || m_workImage.isNull()) {
        m_markedImage = QImage();
        return;
    }
    if (m_displayImage.cacheKey() == m_markedImage.cacheKey())
        m_displayImage = QImage(); // so the marked picture is painted in place
    // If the work picture is already RGB32, the conversion returns a copy sharing its pixels.
    // Detaching gives the marks their own buffer, so painting never changes the work picture.
    m_markedImage = m_workImage.convertToFormat(QImage::Format_RGB32);
    if (m_markedImage.cacheKey() == m_workImage.cacheKey())
        m_markedImage.detach();
    // A fresh DrawState makes the marks paint from default pen and brush, not from a tab's state.
    DrawState state;
    Canvas canvas(m_markedImage, state);
    paintMarks(canvas);
}

void AnnotatedImage::repaintMarks(const QRect& area) {
    // Without marks, or without a marked picture of the work picture's size, there is nothing to
    // patch, so everything is redrawn.
    if (m_marks.isEmpty() || m_markedImage.size() != m_workImage.size()) {
        redrawComments();
        return;
    }
    const QRect clipped = area & m_workImage.rect();
    if (clipped.isEmpty())
        return;
    // Without comments the display is the marked picture itself: painted
    // in place, never copied whole.
    const bool shared = m_displayImage.cacheKey() == m_markedImage.cacheKey();
    if (shared)
        m_displayImage = QImage();
    {
        DrawState state;
        Canvas canvas(m_markedImage, state);
        canvas.setClip(clipped);
        // The unmarked pixels are restored first, so a moved or deleted mark's old pixels
        // disappear. Every mark touching the area is then painted again, clipped to it.
        canvas.copyFrom(m_workImage, clipped);
        paintMarks(canvas, clipped);
    }
    // The display shares the marked picture again and reports just this area. Otherwise the
    // comments over the area are painted again on top.
    if (shared) {
        m_displayImage = m_markedImage;
        displayChanged(clipped);
        return;
    }
    repaintArea(wholeCommentsArea(clipped));
}

void AnnotatedImage::paintMarks(Canvas& canvas, const QRect& area) const {
    // numbers is indexed by mark position, so it needs one entry for each mark. A null area paints
    // every mark.
    const QList<int> numbers = stepNumbers();
    for (int i = 0; i < markCount(); ++i)
        if (area.isNull() || MarkShape::bounds(m_marks[i]).intersects(area))
            MarkShape::paint(canvas, m_marks[i], numbers[i]);
}
