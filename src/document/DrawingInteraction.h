#pragma once

#include "document/AnnotatedImage.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>

struct CommentLook;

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
                    const CommentLook& look, const QString& timeStamp);
    void doubleClick(AnnotatedImage& tab, QPoint point);

    bool dragging() const { return m_tipDrag || m_boxDrag; }
    bool draggingBox() const { return m_boxDrag; }
    bool draggingTip() const { return m_tipDrag; }
    // The rubber band of a new comment is pulled, and it went far enough
    // from the press point to show.
    bool bandActive() const { return m_bandActive; }
    bool bandShown() const { return m_bandShown; }

    // The comment selected by the last press, and the one selected before.
    int selectedIndex() const { return m_selectedIndex; }
    int lastSelectedIndex() const { return m_lastSelectedIndex; }
    // The commands act on the comment at `index` (e.g. a link's master).
    void select(int index) { m_selectedIndex = index; }
    // No comment is selected, not even the last one.
    void clearSelection() { m_selectedIndex = m_lastSelectedIndex = -1; }
    // The next press only ends what took the pointer away (a menu, crop
    // mode) and does nothing on the picture.
    void ignoreNextPress() { m_ignoreNextPress = true; }

    // The context menu the picture offers now.
    Menu attachedMenu() const { return m_attachedMenu; }

    // How far the pointer must go before a band shows and can make a comment:
    // screen pixels, whatever the zoom.
    static constexpr int BandThreshold = 20;
    // The view shows `scale` screen pixels per picture pixel.
    void setViewScale(double scale) {
        m_bandThreshold = std::max(1, int(BandThreshold / std::max(scale, 1e-3) + 0.5));
    }
    static constexpr int NewBoxWidth = 220;
    static constexpr int NewBoxHeight = 120;

private:
    // The comment the hit test tries first: the selected one, else the one
    // selected last.
    int firstCandidate() const {
        return m_selectedIndex >= 0 ? m_selectedIndex : m_lastSelectedIndex;
    }
    QRect bandArea(const AnnotatedImage& tab) const;
    void moveBand(AnnotatedImage& tab, QPoint point);
    void moveBox(AnnotatedImage& tab, QPoint point);
    void moveTip(AnnotatedImage& tab, QPoint point);
    Effects createComment(AnnotatedImage& tab, QPoint point, const CommentLook& look,
                          const QString& timeStamp);

    int m_selectedIndex = -1;
    int m_lastSelectedIndex = -1;
    // The rubber band of a new comment.
    bool m_bandActive = false;
    bool m_bandShown = false; // once it went far enough from the press point
    QPoint m_bandStart, m_bandLast;
    int m_dropTarget = -1;
    bool m_tipDrag = false;
    bool m_boxDrag = false;
    QPoint m_dragOrigin;
    int m_bandThreshold = BandThreshold; // in picture pixels
    bool m_ignoreNextPress = false;
    bool m_cancelDrag = false;
    Menu m_attachedMenu = Menu::Image;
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
