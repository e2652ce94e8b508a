#pragma once

#include "document/CommentRecord.h"
#include "document/MarkRecord.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QUndoStack>

#include <optional>

class AnnotatedImage;

// Everything a step of a tab's history puts back: the pictures without
// comments and the comments.  The display's drawing state stays as it is:
// it carries the drawing preferences, which no undo takes back.  The
// pictures are shared with the tab (and with the other steps) while they
// are the same, so a step that changes only comments keeps no pixels of its
// own.
struct ImageState {
    QImage original, work;
    QPoint cropOffset;
    QList<CommentRecord> comments;
    QList<MarkRecord> marks;

    // The same pixel buffers and the same crop: only comments and marks may
    // differ.
    bool samePictures(const ImageState& other) const;
    // Nothing a user would see changed.
    bool sameContent(const ImageState& other) const;
};

// The undo history of one tab.  A user action is one step: it begins before
// the first change and is committed once the action is over (a drag at the
// release, typing when the editor closes), so what happened in between is
// one step whatever the number of mouse moves or key presses.
class ImageHistory {
public:
    // The steps a tab keeps; the oldest go first.
    static constexpr int StepLimit = 100;

    explicit ImageHistory(AnnotatedImage& image);
    ~ImageHistory();
    ImageHistory(const ImageHistory&) = delete;
    ImageHistory& operator=(const ImageHistory&) = delete;

    // Starts a step: the state now is what Undo returns to.  Steps nest: an
    // action made of smaller ones (a delete that asks, then deletes) is one
    // step, named by the outermost.
    void begin();
    bool isOpen() const { return m_depth > 0; }
    // Ends the step under `text`; a step that changed nothing is dropped.
    // True when a step was added.
    bool commit(const QString& text);
    // A change made in one call, as one step.
    template <typename Change> bool record(const QString& text, Change&& change) {
        begin();
        change();
        return commit(text);
    }

    bool canUndo() const { return m_stack.canUndo(); }
    bool canRedo() const { return m_stack.canRedo(); }
    void undo();
    void redo();
    // The document as saved (or loaded) is the state now.
    void setClean() { m_stack.setClean(); }
    bool isClean() const { return m_stack.isClean(); }
    // Signals of the steps: index, clean state, texts.
    QUndoStack& stack() { return m_stack; }

    // The pixel bytes the steps hold that the tab's own pictures do not.
    qint64 pictureBytes() const;

private:
    AnnotatedImage& m_image;
    QUndoStack m_stack;
    int m_depth = 0;
    std::optional<ImageState> m_before;
};
