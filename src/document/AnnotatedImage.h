#pragma once

#include "document/Canvas.h"
#include "document/Comment.h"
#include "document/CommentRecord.h"
#include "document/ImageFiles.h"
#include "document/ImageHistory.h"
#include "document/MarkRecord.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class PictureMemory;
struct CommentLook;

// A tab's pictures and its comments, without any window: what the comment
// painting, the mouse editing and the tests work on.
//
// The pictures share their pixels while they are the same: an uncropped
// picture without comments is held once, with comments twice.
class AnnotatedImage {
public:
    AnnotatedImage() = default;
    virtual ~AnnotatedImage();
    AnnotatedImage(const AnnotatedImage&) = delete;
    AnnotatedImage& operator=(const AnnotatedImage&) = delete;

    // As captured or loaded, for Undo crop.
    const QImage& originalImage() const { return m_originalImage; }
    // The current picture without comments.
    const QImage& workImage() const { return m_workImage; }
    // What is shown: the work picture with the marks and the comments.
    const QImage& displayImage() const { return m_displayImage; }
    // What the comments lie on: the work picture with the marks, or the
    // work picture itself while there are none.  Shadows and see-through
    // boxes show this, so a solid box hides its pixels from them as well.
    const QImage& baseImage() const { return m_marks.isEmpty() ? m_workImage : m_markedImage; }
    // The size comments are kept inside: the display's, or the work
    // picture's before anything is shown.
    QSize pictureSize() const;
    // The original, work and display picture all become `picture`, as they
    // are right after a capture; the comments stay and nothing is painted.
    void setPictures(const QImage& picture);

    // The pen, brush and font of the display picture; its pen width is the
    // "current pen width" the hit margins use.
    const DrawState& displayState() const { return m_displayState; }
    // A box is being resized with its grip: box text is cut at the bottom
    // even while the height is being fitted.
    bool resizing() const { return m_resizing; }
    void setResizing(bool on) { m_resizing = on; }
    // Undo and redo of every change to the pictures and the comments.
    ImageHistory& history() { return m_history; }
    const ImageHistory& history() const { return m_history; }

    const std::vector<std::unique_ptr<Comment>>& comments() const { return m_comments; }
    int count() const { return int(m_comments.size()); }
    Comment& comment(int index) { return *m_comments[size_t(index)]; }
    const Comment& comment(int index) const { return *m_comments[size_t(index)]; }
    int indexOf(const Comment* comment) const;
    // Stores all fields of the comment at `index`, keeps a master's box
    // inside the picture, and passes box and look on to the comments linked
    // to it as `propagate` says.
    void setProperties(int index, const CommentRecord& fields,
                       Comment::Propagate propagate = Comment::Propagate::WhenMoved);

    // A picture as captured or loaded becomes the original, work and display
    // picture; the comments are built from `comments` (boxes moved inside the
    // picture) and painted.  Opening a document in a tab and converting it
    // on the command line both come here, so both give the same pixels.
    void loadPicture(const QImage& picture, const QList<CommentRecord>& comments = {},
                     const QList<MarkRecord>& marks = {});
    // Loads a file with the load dispatch; false for a bad file (why in
    // *error), nothing changed then.
    bool loadFile(const QString& path, QString* error = nullptr);
    // The same within the memory all open pictures may take together: a
    // picture that would pass it is refused as too large; one that fits is
    // counted for this tab, and the caller releases it when the tab goes.
    bool loadFile(const QString& path, QString* error, PictureMemory& memory);
    // What the pictures of a tab with `comments` take: the picture, and a
    // display copy to paint the comments on.
    static qint64 pictureBytes(const QImage& picture, bool comments);
    // What a save writes: the work and the display picture and the records.
    ImageFiles::TabPicture picture() const;

    // Cuts the work and display pictures down to `rect` limited to the
    // picture.  The comments keep their place on the picture, so their
    // coordinates move by the rectangle's corner; those cut away keep
    // theirs, negative or beyond the new edge, and are kept (and saved).
    // False, and nothing changed, when `rect` misses the picture.
    bool crop(const QRect& rect);
    // Back to the original picture in one step, the comments moved back by
    // every crop since.
    void undoCrop();
    // The work picture is narrower or lower than the original.
    bool canUndoCrop() const;
    // The sum of the corners of the crops since the original.
    QPoint cropOffset() const { return m_cropOffset; }

    // Pixelates `rect` of the work picture, and the same place of the
    // original, so that Undo crop cannot bring it back either.  False, and
    // nothing changed, when `rect` misses the picture.
    bool redact(const QRect& rect);

    // What the history keeps of the tab, and putting it back: the comments
    // exactly as they were (also those a crop left outside the picture),
    // painted again where they changed, or everywhere when the pictures did.
    ImageState state() const;
    void restoreState(const ImageState& state);

    // Replaces the comments with ones built from stored records, numbered by
    // their position and with their boxes kept inside the picture.
    void loadComments(const QList<CommentRecord>& records);
    QList<CommentRecord> commentRecords() const;
    // Appends a comment built from `fields`, numbered by its position; it is
    // not painted.
    Comment& appendComment(const CommentRecord& fields);

    // The look new comments take becomes the display state.
    void setDrawingDefaults(const CommentLook& look);

    // The work picture copied to the display and every comment painted:
    // all shadows, then all lines, then all boxes.
    void redrawComments();
    // Restores `area` from the work picture, calls `under` (what goes below
    // the comments), and paints the comments there, clipped: the very pixels
    // a full repaint gives in that area, for the cost of the area.
    void repaintArea(const QRect& area, int highlighted = -1,
                     const std::function<void(Canvas&)>& under = {});
    // Copies an area of the work picture back to the display.
    void restoreArea(Canvas& canvas, const QRect& area);
    // Makes sure the display picture has pixels of its own to paint on;
    // true when that took a fresh copy of the work picture.
    bool detachDisplay();
    // A canvas on the display picture with the display state.
    std::unique_ptr<Canvas> displayCanvas();

    // The comments linked to the master at `master`, lowest position first.
    QList<int> linkedTo(int master) const;

    // Deletes one comment: its area is restored, the comments after it are
    // renumbered, links to comments after it follow (their box width
    // becomes 0 and their text names the new number) and all comments are
    // painted again.  A comment linked to the deleted one becomes a master.
    void deleteComment(int index);
    // Deletes a master and every comment linked to it.
    void deleteGroup(int master);
    // Before a master with linked comments goes: its first linked comment
    // takes its text and box size and becomes the master of the others.
    void promoteFirstLinked(int master);
    // Deletes every comment; the display shows the work picture and the
    // display state is the drawing defaults again.
    void clearComments(const CommentLook& look);
    // Grows the work and display pictures (white) when a new comment's box
    // is wider or higher than the picture, so that the box shows whole with
    // its shadow.  True if they grew.
    bool growFor(const Comment& comment);

    // The display picture changed in `area` (null: everywhere, or its size).
    virtual void displayChanged(const QRect& area);
    // The comments changed as a list shows them: one came or went, their
    // numbers, links, texts or time stamps changed, or a step of the
    // history put them back.  Called once the change is complete.
    virtual void commentsChanged();

    // The marks, painted in this order under the comments.  Every change
    // paints the marks again where it happened and tells as commentsChanged
    // does (the list shows steps and labels).
    const QList<MarkRecord>& marks() const { return m_marks; }
    int markCount() const { return int(m_marks.size()); }
    const MarkRecord& mark(int index) const { return m_marks[index]; }
    // Replaces the marks, with values a picture can use.
    void setMarks(const QList<MarkRecord>& marks);
    // Adds a mark on top of the others; its position.
    int appendMark(const MarkRecord& mark);
    void setMark(int index, const MarkRecord& mark);
    void deleteMark(int index);
    // The mark under `point`: `first` (the selected one) is tried first, then
    // from the topmost down; -1 for none.
    int markAt(QPoint point, int first) const;
    // What each mark shows as its step number (0 for marks that are not
    // steps).
    QList<int> stepNumbers() const;

    // A comment's text typed anew, with the time it was typed.
    void setCommentText(int index, const QString& text, const QString& timeStamp);

    // Hit test of a point against the boxes and arrowheads.
    enum HitKind { HitNothing = 0, HitArrow = 1, HitHeader = 2, HitBody = 3 };
    struct Hit {
        HitKind kind = HitNothing;
        int index = -1;
    };
    // `first` is tried before the others (the selected comment), then every
    // comment from the last to the first.
    Hit hitTest(QPoint point, int first) const;

private:
    // Replaces the comments with ones holding exactly `records`.
    void setComments(const QList<CommentRecord>& records);
    // `area` grown until every comment that reaches into it lies inside it.
    QRect wholeCommentsArea(QRect area) const;
    // Moves every comment's tip and box, and every mark, by `delta` and
    // lays the comments' arrows out.
    void moveComments(QPoint delta);
    // The marked picture built anew from the work picture, or dropped when
    // there are no marks.
    void rebuildMarked();
    // The marks painted again in `area` of the marked picture, and the
    // display brought up to date there.
    void repaintMarks(const QRect& area);
    void paintMarks(Canvas& canvas, const QRect& area = QRect()) const;
    // Where a comment's line and arrowhead can paint.
    static QRect linkArea(const Comment& comment);

    QImage m_originalImage;
    QImage m_workImage;
    QImage m_displayImage;
    QImage m_markedImage; // the work picture with the marks, while there are any
    QList<MarkRecord> m_marks;
    std::vector<std::unique_ptr<Comment>> m_comments;
    DrawState m_displayState;
    bool m_resizing = false;
    ImageHistory m_history{*this};
    QPoint m_cropOffset;
    // While above 0, a change made of smaller ones is under way: the
    // outermost tells once.
    int m_batch = 0;
    void notifyComments();

    // Paints the comments over what the display shows now, `highlighted` as
    // a drop target; only those that reach into `area` when it is given.
    void paintComments(Canvas& canvas, int highlighted = -1, const QRect& area = QRect());
};
