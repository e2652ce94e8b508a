#pragma once

#include "document/AnnotatedImage.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

struct Preferences;

// What the mouse does to the comments of the active tab in draw mode:
// the rubber band that creates a comment, dragging a box or an arrow tip,
// and the selection the context menu commands act on.  Windows are not
// touched here; the effects tell the main window what to show.
class DrawingInteraction {
public:
    enum class Menu { Image, Arrow, Text };
    enum class Cursor { Default, Hand, IBeam, Drag };
    struct Effects {
        bool cursorChanged = false;
        Cursor cursor = Cursor::Default;
        int editIndex = -1; // a comment to edit in place
        bool modified = false;
    };

    // Back to idle: no selection, no band, no drag.
    void reset();
    // The comment the commands act on: the selected one, else the one
    // selected last while it still exists; -1 for none.
    int target(const AnnotatedImage& tab) const;
    // The hit test; `select` makes the comment hit the selected one.
    AnnotatedImage::Hit hit(const AnnotatedImage& tab, QPoint point, bool select);

    Effects press(AnnotatedImage& tab, QPoint point, Qt::MouseButton button);
    Effects move(AnnotatedImage& tab, QPoint point);
    // `look` gives the look of a new comment, `timeStamp` its time stamp.
    Effects release(AnnotatedImage& tab, QPoint point, Qt::MouseButton button,
                    const Preferences& look, const QString& timeStamp);
    void doubleClick(AnnotatedImage& tab, QPoint point);

    bool dragging() const { return TipDrag || BoxDrag; }

    int SelectedIndex = -1;
    int LastSelectedIndex = -1;
    // The rubber band of a new comment.
    bool BandActive = false;
    bool BandShown = false; // once it went far enough from the press point
    QPoint BandStart, BandLast;
    int DropTarget = -1;
    bool TipDrag = false;
    bool BoxDrag = false;
    QPoint DragOrigin;
    bool IgnoreNextPress = false;
    bool CancelDrag = false;
    // The context menu the picture offers now.
    Menu AttachedMenu = Menu::Image;

    // How far the pointer must go before a band shows and can make a comment.
    static constexpr int BandThreshold = 20;
    static constexpr int NewBoxWidth = 220;
    static constexpr int NewBoxHeight = 120;

private:
    // The comment the hit test tries first: the selected one, else the one
    // selected last.
    int firstCandidate() const { return SelectedIndex >= 0 ? SelectedIndex : LastSelectedIndex; }
    QRect bandArea(const AnnotatedImage& tab) const;
    void moveBand(AnnotatedImage& tab, QPoint point);
    void moveBox(AnnotatedImage& tab, QPoint point);
    void moveTip(AnnotatedImage& tab, QPoint point);
    Effects createComment(AnnotatedImage& tab, QPoint point, const Preferences& look,
                          const QString& timeStamp);
};

// Where the in-place editor of a master's text goes, in picture pixels: over
// the body, with room for the resize grip below it.
QRect editorArea(const Comment& comment);

// One step of resizing a box with its grip.  The size is the start size
// plus the pointer's travel, at least 100 x 45, and never past the
// picture's margin (that limit wins over the smallest size).  `travel` is
// the part of the pointer's travel that counts, `correction` how far the
// pointer went beyond what is allowed (it is put back by that much).
struct GripStep {
    QSize size;
    QPoint travel;
    QPoint correction;
};
GripStep gripResize(const Comment& comment, QSize start, QPoint travel, QSize picture);
constexpr int MinBoxWidth = 100;
constexpr int MinBoxHeight = 45;

// Moves the comment at `index` and those linked to it by `travel`, keeps the
// master's box inside the picture (the linked ones follow its corner), and
// repaints: the box-drag step.  Returns the area of the display that changed.
QRect moveBoxStep(AnnotatedImage& tab, int index, QPoint travel);
