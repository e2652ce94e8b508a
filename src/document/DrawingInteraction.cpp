/*
 * Turns mouse presses, moves, releases and double-clicks on a tab's picture into comment actions:
 * dragging a box or an arrow tip, drawing a band from a tip point to create a comment, opening the
 * body editor, and picking the cursor and context menu. press hit-tests the point and sets one of
 * the band, box-drag or tip-drag states; move carries that state on step by step from
 * m_dragOrigin, repainting only what changed; release ends it and, for a band, creates the
 * comment. During a gesture the selection is held in m_selectedIndex, and afterwards in
 * m_lastSelectedIndex for target. Free helpers place the text editor and work out a grip resize of
 * a box.
 */
#include "document/DrawingInteraction.h"

#include "document/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Each coordinate is kept within 0 to its maximum; a negative maximum counts as 0, so for an empty
// picture every point becomes (0, 0).
QPoint clampTo(QPoint point, int maxX, int maxY) {
    return {std::clamp(point.x(), 0, std::max(0, maxX)),
            std::clamp(point.y(), 0, std::max(0, maxY))};
}

// Effects that only change the cursor; every other field keeps its default.
DrawingInteraction::Effects cursorEffect(DrawingInteraction::Cursor cursor) {
    DrawingInteraction::Effects effects;
    effects.cursorChanged = true;
    effects.cursor = cursor;
    return effects;
}

} // namespace

void DrawingInteraction::reset() {
    *this = DrawingInteraction();
}

int DrawingInteraction::target(const AnnotatedImage& tab) const {
    if (m_selectedIndex >= 0 && m_selectedIndex < tab.count())
        return m_selectedIndex;
    // The last selection is used only when nothing is selected now (-1), so a stale last index
    // never overrides a current one.
    if (m_selectedIndex == -1 && m_lastSelectedIndex >= 0 && m_lastSelectedIndex < tab.count())
        return m_lastSelectedIndex;
    return -1;
}

AnnotatedImage::Hit DrawingInteraction::hit(const AnnotatedImage& tab, QPoint point, bool select) {
    // Only the selecting variant changes state: it stores whatever index the hit test found, even
    // when that hit is nothing.
    const AnnotatedImage::Hit found = tab.hitTest(point, firstCandidate());
    if (select)
        m_selectedIndex = found.index;
    return found;
}

DrawingInteraction::Effects DrawingInteraction::press(AnnotatedImage& tab, QPoint point,
                                                      Qt::MouseButton button) {
    point = clampTo(point, tab.displayImage().width(), tab.displayImage().height());
    // A right click on a comment selects it and picks the arrow or text menu, then returns before
    // the ignore flag below is consumed; a right click elsewhere falls through and is then dropped
    // as a non-left press.
    if (button == Qt::RightButton && tab.count() > 0 && !dragging()) {
        const auto found = hit(tab, point, true);
        if (found.kind == AnnotatedImage::HitArrow) {
            m_attachedMenu = Menu::Arrow;
            return cursorEffect(Cursor::Hand);
        }
        if (found.kind != AnnotatedImage::HitNothing) {
            m_attachedMenu = Menu::Text;
            return cursorEffect(Cursor::IBeam);
        }
    }
    if (m_ignoreNextPress) {
        m_ignoreNextPress = false;
        return {};
    }
    if (button != Qt::LeftButton)
        return {};
    // Cleared at each left press, so a band only shows once this drag passes the threshold.
    m_bandShown = false;
    m_boxDrag = false;
    const auto startBand = [&] {
        m_bandActive = true;
        m_bandStart = m_bandLast = point;
        m_dropTarget = -1;
    };
    // With no comments there is nothing to hit, so every left press starts a band from the tip
    // point.
    if (tab.count() == 0) {
        startBand();
        return {};
    }
    const auto found = hit(tab, point, true);
    switch (found.kind) {
    // An arrow hit drags the tip and a header hit drags the box; move measures each step from
    // m_dragOrigin.
    case AnnotatedImage::HitArrow:
    case AnnotatedImage::HitHeader:
        (found.kind == AnnotatedImage::HitArrow ? m_tipDrag : m_boxDrag) = true;
        m_dragOrigin = point;
        return cursorEffect(Cursor::Drag);
    case AnnotatedImage::HitBody: {
        // A body press drags nothing and only asks the caller to open the editor for that comment.
        Effects effects;
        effects.editIndex = found.index;
        return effects;
    }
    case AnnotatedImage::HitNothing:
        startBand();
        return {};
    }
    return {};
}

DrawingInteraction::Effects DrawingInteraction::move(AnnotatedImage& tab, QPoint point) {
    point = clampTo(point, tab.displayImage().width(), tab.displayImage().height());
    // Set by a double click on a body, this ends a box drag or band at the first move after it.
    if (m_cancelDrag) {
        m_cancelDrag = false;
        m_boxDrag = false;
        m_bandActive = false;
    }
    // Hovering hit-tests without selecting, so the menu and cursor follow the pointer while the
    // selection of a drag stays fixed.
    Effects effects = cursorEffect(Cursor::Default);
    if (tab.count() > 0) {
        m_attachedMenu = Menu::Image;
        switch (hit(tab, point, false).kind) {
        case AnnotatedImage::HitArrow:
            m_attachedMenu = Menu::Arrow;
            effects.cursor = Cursor::Hand;
            break;
        case AnnotatedImage::HitHeader:
            m_attachedMenu = Menu::Text;
            effects.cursor = Cursor::Hand;
            break;
        case AnnotatedImage::HitBody:
            m_attachedMenu = Menu::Text;
            effects.cursor = Cursor::IBeam;
            break;
        case AnnotatedImage::HitNothing:
            break;
        }
    }
    // Only one gesture is carried on per move, in the order band, box, tip.
    if (m_bandActive)
        moveBand(tab, point);
    else if (m_boxDrag)
        moveBox(tab, point);
    else if (m_tipDrag)
        moveTip(tab, point);
    return effects;
}

QRect DrawingInteraction::bandArea(const AnnotatedImage& tab) const {
    const int pen = tab.displayState().PenWidth;
    // The band's bounding rectangle grown by the pen width on each side: with start (10, 10), last
    // (5, 20) and pen 2, the area runs from (3, 8) to (12, 22).
    const QRect spanned = QRect(m_bandStart, m_bandLast).normalized();
    return spanned.adjusted(-pen, -pen, pen, pen);
}

void DrawingInteraction::moveBand(AnnotatedImage& tab, QPoint point) {
    // The band's last area is wiped and whatever the comments had there is
    // painted again, also while the band is too short to show: a short drag
    // beside a box leaves the box whole.
    QRect changed = bandArea(tab);
    const auto boxArea = [&tab](int index) {
        return index >= 0 && index < tab.count() ? tab.comment(index).repaintRect() : QRect();
    };
    changed |= boxArea(m_dropTarget); // a highlight that may go
    m_bandLast = point;
    // Once a move passes the threshold on either axis the band stays shown for the rest of the
    // drag, even if the pointer comes back near the start.
    if (std::abs(point.x() - m_bandStart.x()) > m_bandThreshold ||
        std::abs(point.y() - m_bandStart.y()) > m_bandThreshold)
        m_bandShown = true;
    const bool showLine = m_bandShown && point != m_bandStart;
    m_dropTarget = -1;
    if (showLine) {
        // The header or body under the band's end becomes the drop target, passed to repaintArea;
        // its area joins the repaint, as does the old target's, so a highlight can be both added
        // and removed.
        const auto found = tab.hitTest(point, firstCandidate());
        if (found.kind == AnnotatedImage::HitHeader || found.kind == AnnotatedImage::HitBody)
            m_dropTarget = found.index;
        changed |= bandArea(tab) | boxArea(m_dropTarget);
    }
    tab.repaintArea(changed, m_dropTarget, [&](Canvas& canvas) {
        if (showLine)
            canvas.line(m_bandStart.x(), m_bandStart.y(), point.x(), point.y());
    });
}

void DrawingInteraction::moveBox(AnnotatedImage& tab, QPoint point) {
    if (m_selectedIndex < 0 || m_selectedIndex >= tab.count())
        return;
    // The travel is taken since the last move and the origin moved on, so each step moves the box
    // only by the newest distance.
    moveBoxStep(tab, m_selectedIndex, point - m_dragOrigin);
    m_dragOrigin = point;
}

// Moves a master box and every comment linked to it as one group. Linked comments copy the
// master's corner after keepBoxInside, so they share the clamped position; e.g. travel (5, -3)
// from (100, 50) gives (105, 47) before clamping. The repainted area, old and new group areas
// within the work picture, is returned.
QRect moveBoxStep(AnnotatedImage& tab, int index, QPoint travel) {
    const QList<int> linked = tab.linkedTo(index);
    const auto groupArea = [&] {
        QRect area = tab.comment(index).repaintRect();
        for (int i : linked)
            area |= tab.comment(i).repaintRect();
        return area;
    };
    const QRect before = groupArea();
    Comment& master = tab.comment(index);
    master.BoxLeft += travel.x();
    master.BoxTop += travel.y();
    master.keepBoxInside(tab.pictureSize());
    master.updateGeometry();
    for (int i : linked) {
        Comment& other = tab.comment(i);
        other.BoxLeft = master.BoxLeft;
        other.BoxTop = master.BoxTop;
        other.updateGeometry();
    }
    // Nothing but the comments is painted over the work picture, so the
    // group's old and new areas are all a full repaint would change.
    const QRect changed = (before | groupArea()) & tab.workImage().rect();
    tab.repaintArea(changed);
    return changed;
}

void DrawingInteraction::moveTip(AnnotatedImage& tab, QPoint point) {
    if (m_selectedIndex < 0 || m_selectedIndex >= tab.count())
        return;
    Comment& c = tab.comment(m_selectedIndex);
    const QRect before = c.repaintRect();
    // Only the tip moves; the box and its text stay where they are.
    c.TipX += point.x() - m_dragOrigin.x();
    c.TipY += point.y() - m_dragOrigin.y();
    c.updateGeometry();
    m_dragOrigin = point;
    tab.repaintArea(before | c.repaintRect());
}

DrawingInteraction::Effects DrawingInteraction::release(AnnotatedImage& tab, QPoint point,
                                                        Qt::MouseButton button,
                                                        const CommentLook& look,
                                                        const QString& timeStamp) {
    // The release point is kept 4 pixels inside the right and bottom edges, and it becomes the
    // corner of a new box.
    point = clampTo(point, tab.displayImage().width() - 4, tab.displayImage().height() - 4);
    Effects effects;
    if (m_boxDrag) {
        m_boxDrag = false;
        effects = cursorEffect(Cursor::Default);
        // Ending a header drag marks the document modified even if the box never moved.
        effects.modified = true;
        m_selectedIndex = -1;
    } else if (m_tipDrag) {
        m_tipDrag = false;
        effects = cursorEffect(Cursor::Default);
        effects.modified = true;
        // Its box painted once more, in its place among the others: a box
        // that lay under a later one stays under it.
        if (m_selectedIndex >= 0 && m_selectedIndex < tab.count())
            tab.repaintArea(tab.comment(m_selectedIndex).repaintRect());
        m_selectedIndex = -1;
    } else if (m_bandActive && button == Qt::LeftButton && point != m_bandStart && m_bandShown) {
        effects = createComment(tab, point, look, timeStamp);
    }
    // Box and tip drags have cleared the selection by now, so only a new comment, its drop target
    // or a plain press's hit is kept as the last selection.
    m_lastSelectedIndex = m_selectedIndex;
    m_selectedIndex = -1;
    m_bandActive = false;
    // A right release selects what lies under the release point, after the last selection was
    // stored.
    if (button == Qt::RightButton)
        hit(tab, point, true);
    return effects;
}

DrawingInteraction::Effects DrawingInteraction::createComment(AnnotatedImage& tab, QPoint point,
                                                              const CommentLook& look,
                                                              const QString& timeStamp) {
    // The release point decides the link, not m_dropTarget: dropping on a header or body links the
    // new comment to that comment, with the link text as its body.
    const auto found = tab.hitTest(point, firstCandidate());
    const int dropTarget =
        (found.kind == AnnotatedImage::HitHeader || found.kind == AnnotatedImage::HitBody)
            ? found.index
            : -1;
    CommentRecord fields;
    fields.TipX = m_bandStart.x();
    fields.TipY = m_bandStart.y();
    fields.BoxLeft = point.x();
    fields.BoxTop = point.y();
    fields.BoxWidth = NewBoxWidth;
    fields.BoxHeight = NewBoxHeight;
    takeLook(fields, look);
    fields.TimeStamp = timeStamp;
    fields.LinkedTo = dropTarget;
    fields.Text = dropTarget >= 0 ? Comment::linkText(dropTarget) : QString();
    if (dropTarget >= 0) {
        // The look and the corner of the box it joins; its own box size stays.
        CommentRecord joined = fields;
        tab.comment(dropTarget).copyBoxAndLookTo(joined);
        joined.BoxWidth = fields.BoxWidth;
        joined.BoxHeight = fields.BoxHeight;
        fields = joined;
    }
    // The band and the old highlight are measured before m_dropTarget is cleared, so the repaint
    // wipes both.
    const QRect band = bandArea(tab);
    const QRect highlighted = m_dropTarget >= 0 && m_dropTarget < tab.count()
                                  ? tab.comment(m_dropTarget).repaintRect()
                                  : QRect();
    Comment& created = tab.appendComment(fields);
    const int index = tab.count() - 1;
    m_selectedIndex = index;
    m_dropTarget = -1;
    Effects effects;
    effects.modified = true;
    // If the picture had to grow for the new comment, every comment is redrawn; otherwise only the
    // band, highlight and new box areas are.
    if (tab.growFor(created))
        tab.redrawComments();
    else
        tab.repaintArea(band | highlighted | created.repaintRect());
    // A new master opens its editor; a linked comment has no text to edit, so the selection goes
    // to the comment it was dropped on.
    if (created.isMaster())
        effects.editIndex = index;
    else
        m_selectedIndex = dropTarget;
    return effects;
}

void DrawingInteraction::doubleClick(AnnotatedImage& tab, QPoint point) {
    point = clampTo(point, tab.displayImage().width(), tab.displayImage().height());
    // Only a double click on a body, outside a drag, cancels; the cancel takes effect at the next
    // move.
    if (tab.count() > 0 && !dragging() && hit(tab, point, true).kind == AnnotatedImage::HitBody)
        m_cancelDrag = true;
}

QRect editorArea(const Comment& c) {
    const int h = Canvas::lineHeight(c.TitleFontName, c.TitleFontSize);
    const int halfPen = c.PenWidth / 2;
    constexpr int Grip = 13;
    return QRect(c.BoxLeft - halfPen - 3, c.BoxTop + h + halfPen - 2, c.BoxWidth + 2 * halfPen + 7,
                 std::max(1, c.BoxHeight - h - Grip + 6));
}

// Returns the new size, the travel actually applied and the part of the travel cut off. With a
// 400-wide picture and pen 1 the right limit is 394; a box at left 100, 220 wide, dragged 100
// right would reach 420, so 26 is cut off, 74 applied and the width becomes 294.
GripStep gripResize(const Comment& c, QSize start, QPoint travel, QSize picture) {
    const int limitX = picture.width() - 5 - c.PenWidth;
    const int limitY = picture.height() - 5 - c.PenWidth;
    int dx = travel.x(), dy = travel.y();
    int width = start.width() + dx, height = start.height() + dy;
    int cx = 0, cy = 0;
    if (width < MinBoxWidth) {
        cx = width - MinBoxWidth;
        dx -= cx;
        width = MinBoxWidth;
    }
    if (height < MinBoxHeight) {
        cy = height - MinBoxHeight;
        dy -= cy;
        height = MinBoxHeight;
    }
    // The picture limit is checked after the minimum, so when both apply the width is recomputed
    // from the applied travel and the limit wins.
    if (c.BoxLeft + width > limitX) {
        cx = c.BoxLeft + width - limitX;
        dx -= cx;
        width = start.width() + dx;
    }
    if (c.BoxTop + height > limitY) {
        cy = c.BoxTop + height - limitY;
        dy -= cy;
        height = start.height() + dy;
    }
    return {QSize(width, height), QPoint(dx, dy), QPoint(cx, cy)};
}
