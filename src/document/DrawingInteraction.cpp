#include "document/DrawingInteraction.h"

#include "document/Canvas.h"
#include "settings/Preferences.h"

#include <algorithm>
#include <cstdlib>

namespace {

QPoint clampTo(QPoint point, int maxX, int maxY) {
    return {std::clamp(point.x(), 0, std::max(0, maxX)),
            std::clamp(point.y(), 0, std::max(0, maxY))};
}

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
    if (SelectedIndex >= 0 && SelectedIndex < tab.count())
        return SelectedIndex;
    if (SelectedIndex == -1 && LastSelectedIndex >= 0 && LastSelectedIndex < tab.count())
        return LastSelectedIndex;
    return -1;
}

AnnotatedImage::Hit DrawingInteraction::hit(const AnnotatedImage& tab, QPoint point, bool select) {
    const AnnotatedImage::Hit found = tab.hitTest(point, firstCandidate());
    if (select)
        SelectedIndex = found.index;
    return found;
}

DrawingInteraction::Effects DrawingInteraction::press(AnnotatedImage& tab, QPoint point,
                                                      Qt::MouseButton button) {
    point = clampTo(point, tab.DisplayImage.width(), tab.DisplayImage.height());
    if (button == Qt::RightButton && tab.count() > 0 && !dragging()) {
        const auto found = hit(tab, point, true);
        if (found.kind == AnnotatedImage::HitArrow) {
            AttachedMenu = Menu::Arrow;
            return cursorEffect(Cursor::Hand);
        }
        if (found.kind != AnnotatedImage::HitNothing) {
            AttachedMenu = Menu::Text;
            return cursorEffect(Cursor::IBeam);
        }
    }
    if (IgnoreNextPress) {
        IgnoreNextPress = false;
        return {};
    }
    if (button != Qt::LeftButton)
        return {};
    BandShown = false;
    BoxDrag = false;
    const auto startBand = [&] {
        BandActive = true;
        BandStart = BandLast = point;
        DropTarget = -1;
    };
    if (tab.count() == 0) {
        startBand();
        return {};
    }
    const auto found = hit(tab, point, true);
    switch (found.kind) {
    case AnnotatedImage::HitArrow:
    case AnnotatedImage::HitHeader:
        (found.kind == AnnotatedImage::HitArrow ? TipDrag : BoxDrag) = true;
        DragOrigin = point;
        return cursorEffect(Cursor::Drag);
    case AnnotatedImage::HitBody: {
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
    point = clampTo(point, tab.DisplayImage.width(), tab.DisplayImage.height());
    if (CancelDrag) {
        CancelDrag = false;
        BoxDrag = false;
        BandActive = false;
    }
    Effects effects = cursorEffect(Cursor::Default);
    if (tab.count() > 0) {
        AttachedMenu = Menu::Image;
        switch (hit(tab, point, false).kind) {
        case AnnotatedImage::HitArrow:
            AttachedMenu = Menu::Arrow;
            effects.cursor = Cursor::Hand;
            break;
        case AnnotatedImage::HitHeader:
            AttachedMenu = Menu::Text;
            effects.cursor = Cursor::Hand;
            break;
        case AnnotatedImage::HitBody:
            AttachedMenu = Menu::Text;
            effects.cursor = Cursor::IBeam;
            break;
        case AnnotatedImage::HitNothing:
            break;
        }
    }
    if (BandActive)
        moveBand(tab, point);
    else if (BoxDrag)
        moveBox(tab, point);
    else if (TipDrag)
        moveTip(tab, point);
    return effects;
}

QRect DrawingInteraction::bandArea(const AnnotatedImage& tab) const {
    const int pen = tab.DisplayState.PenWidth;
    const QRect spanned = QRect(BandStart, BandLast).normalized();
    return spanned.adjusted(-pen, -pen, pen, pen);
}

void DrawingInteraction::moveBand(AnnotatedImage& tab, QPoint point) {
    // The band's last area is wiped and whatever the comments had there is
    // painted again, also while the band is too short to show: a short drag
    // beside a box leaves the box whole.
    QRect changed = bandArea(tab);
    const auto boxArea = [&tab](int index) {
        return index >= 0 && index < tab.count() ? tab.comment(index).RepaintRect : QRect();
    };
    changed |= boxArea(DropTarget); // a highlight that may go
    BandLast = point;
    if (std::abs(point.x() - BandStart.x()) > BandThreshold ||
        std::abs(point.y() - BandStart.y()) > BandThreshold)
        BandShown = true;
    const bool showLine = BandShown && point != BandStart;
    DropTarget = -1;
    if (showLine) {
        const auto found = tab.hitTest(point, firstCandidate());
        if (found.kind == AnnotatedImage::HitHeader || found.kind == AnnotatedImage::HitBody)
            DropTarget = found.index;
        changed |= bandArea(tab) | boxArea(DropTarget);
    }
    tab.repaintArea(changed, DropTarget, [&](Canvas& canvas) {
        if (showLine)
            canvas.line(BandStart.x(), BandStart.y(), point.x(), point.y());
    });
}

void DrawingInteraction::moveBox(AnnotatedImage& tab, QPoint point) {
    if (SelectedIndex < 0 || SelectedIndex >= tab.count())
        return;
    moveBoxStep(tab, SelectedIndex, point - DragOrigin);
    DragOrigin = point;
}

QRect moveBoxStep(AnnotatedImage& tab, int index, QPoint travel) {
    const QList<int> linked = tab.linkedTo(index);
    const auto groupArea = [&] {
        QRect area = tab.comment(index).RepaintRect;
        for (int i : linked)
            area |= tab.comment(i).RepaintRect;
        return area;
    };
    const QRect before = groupArea();
    Comment& master = tab.comment(index);
    master.BoxLeft += travel.x();
    master.BoxTop += travel.y();
    master.keepBoxInside();
    master.CalcGeometry();
    for (int i : linked) {
        Comment& other = tab.comment(i);
        other.BoxLeft = master.BoxLeft;
        other.BoxTop = master.BoxTop;
        other.CalcGeometry();
    }
    // Nothing but the comments is painted over the work picture, so the
    // group's old and new areas are all a full repaint would change.
    const QRect changed = (before | groupArea()) & tab.WorkImage.rect();
    tab.repaintArea(changed);
    return changed;
}

void DrawingInteraction::moveTip(AnnotatedImage& tab, QPoint point) {
    if (SelectedIndex < 0 || SelectedIndex >= tab.count())
        return;
    Comment& c = tab.comment(SelectedIndex);
    const QRect before = c.RepaintRect;
    c.TipX += point.x() - DragOrigin.x();
    c.TipY += point.y() - DragOrigin.y();
    c.CalcGeometry();
    DragOrigin = point;
    tab.repaintArea(before | c.RepaintRect);
}

DrawingInteraction::Effects DrawingInteraction::release(AnnotatedImage& tab, QPoint point,
                                                        Qt::MouseButton button,
                                                        const Preferences& look,
                                                        const QString& timeStamp) {
    point = clampTo(point, tab.DisplayImage.width() - 4, tab.DisplayImage.height() - 4);
    Effects effects;
    if (BoxDrag) {
        BoxDrag = false;
        effects = cursorEffect(Cursor::Default);
        effects.modified = true;
        SelectedIndex = -1;
    } else if (TipDrag) {
        TipDrag = false;
        effects = cursorEffect(Cursor::Default);
        effects.modified = true;
        // Its box painted once more, in its place among the others: a box
        // that lay under a later one stays under it.
        if (SelectedIndex >= 0 && SelectedIndex < tab.count())
            tab.repaintArea(tab.comment(SelectedIndex).RepaintRect);
        SelectedIndex = -1;
    } else if (BandActive && button == Qt::LeftButton && point != BandStart && BandShown) {
        effects = createComment(tab, point, look, timeStamp);
    }
    LastSelectedIndex = SelectedIndex;
    SelectedIndex = -1;
    BandActive = false;
    if (button == Qt::RightButton)
        hit(tab, point, true);
    return effects;
}

DrawingInteraction::Effects DrawingInteraction::createComment(AnnotatedImage& tab, QPoint point,
                                                              const Preferences& look,
                                                              const QString& timeStamp) {
    const auto found = tab.hitTest(point, firstCandidate());
    const int dropTarget =
        (found.kind == AnnotatedImage::HitHeader || found.kind == AnnotatedImage::HitBody)
            ? found.index
            : -1;
    CommentRecord fields;
    fields.TipX = BandStart.x();
    fields.TipY = BandStart.y();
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
    const QRect band = bandArea(tab);
    const QRect highlighted =
        DropTarget >= 0 && DropTarget < tab.count() ? tab.comment(DropTarget).RepaintRect : QRect();
    Comment& created = tab.appendComment(fields);
    const int index = tab.count() - 1;
    SelectedIndex = index;
    DropTarget = -1;
    Effects effects;
    effects.modified = true;
    if (tab.growFor(created))
        tab.RedrawComments();
    else
        tab.repaintArea(band | highlighted | created.RepaintRect);
    if (created.isMaster())
        effects.editIndex = index;
    else
        SelectedIndex = dropTarget;
    return effects;
}

void DrawingInteraction::doubleClick(AnnotatedImage& tab, QPoint point) {
    point = clampTo(point, tab.DisplayImage.width(), tab.DisplayImage.height());
    if (tab.count() > 0 && !dragging() && hit(tab, point, true).kind == AnnotatedImage::HitBody)
        CancelDrag = true;
}

QRect editorArea(const Comment& c) {
    const int h = Canvas::lineHeight(c.TitleFontName, c.TitleFontSize);
    const int halfPen = c.PenWidth / 2;
    constexpr int Grip = 13;
    return QRect(c.BoxLeft - halfPen - 3, c.BoxTop + h + halfPen - 2, c.BoxWidth + 2 * halfPen + 7,
                 std::max(1, c.BoxHeight - h - Grip + 6));
}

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
