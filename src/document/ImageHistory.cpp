/*
 * Records undo steps for an annotated image as whole snapshots of its state. begin() takes the
 * state before an action and commit() the state after, pushing both as one step unless the content
 * is unchanged. The pairs nest by depth, so only the outermost pair makes a step, and undo or redo
 * do nothing while one is open. pictureBytes sums the image memory the stored states hold beyond
 * the tab's current pictures.
 */
#include "document/ImageHistory.h"

#include "document/AnnotatedImage.h"

#include <QSet>
#include <QUndoCommand>

namespace {

// One step: the states before and after it.  The tab is in the state after
// when the step is pushed, so its first redo has nothing to do.
class ImageStep : public QUndoCommand {
public:
    ImageStep(AnnotatedImage& image, ImageState before, ImageState after, const QString& text)
        : QUndoCommand(text)
        , m_image(image)
        , m_before(std::move(before))
        , m_after(std::move(after)) {}

    void undo() override { m_image.restoreState(m_before); }
    void redo() override {
        // QUndoStack::push calls redo at once, while the tab already shows the after state, so
        // only later redos restore it.
        if (std::exchange(m_pushed, false))
            return;
        m_image.restoreState(m_after);
    }

    const ImageState& before() const { return m_before; }
    const ImageState& after() const { return m_after; }

private:
    AnnotatedImage& m_image;
    ImageState m_before, m_after;
    bool m_pushed = true;
};

} // namespace

bool ImageState::samePictures(const ImageState& other) const {
    // Pictures compare by cache key: an untouched shared QImage matches without comparing pixels.
    return original.cacheKey() == other.original.cacheKey() &&
           work.cacheKey() == other.work.cacheKey() && cropOffset == other.cropOffset;
}

bool ImageState::sameContent(const ImageState& other) const {
    return samePictures(other) && comments == other.comments && marks == other.marks;
}

ImageHistory::ImageHistory(AnnotatedImage& image)
    : m_image(image) {
    m_stack.setUndoLimit(StepLimit);
}

ImageHistory::~ImageHistory() = default;

void ImageHistory::begin() {
    if (m_depth++ == 0)
        m_before = m_image.state();
}

bool ImageHistory::commit(const QString& text) {
    // A commit without a begin returns false, and an inner commit only lowers the depth.
    if (m_depth == 0 || --m_depth > 0)
        return false;
    ImageState before = *std::exchange(m_before, std::nullopt);
    ImageState after = m_image.state();
    if (before.sameContent(after))
        return false;
    m_stack.push(new ImageStep(m_image, std::move(before), std::move(after), text));
    return true;
}

void ImageHistory::undo() {
    // Half an action cannot be taken back: the step is not complete yet.
    if (!isOpen())
        m_stack.undo();
}

void ImageHistory::redo() {
    if (!isOpen())
        m_stack.redo();
}

qint64 ImageHistory::pictureBytes() const {
    // The tab's current pictures are seeded as counted, so only memory the history keeps alive is
    // summed, each shared image once.
    QSet<qint64> counted{m_image.originalImage().cacheKey(), m_image.workImage().cacheKey()};
    qint64 bytes = 0;
    const auto add = [&](const QImage& picture) {
        if (!picture.isNull() && !counted.contains(picture.cacheKey())) {
            counted.insert(picture.cacheKey());
            bytes += picture.sizeInBytes();
        }
    };
    for (int i = 0; i < m_stack.count(); ++i) {
        const auto* step = static_cast<const ImageStep*>(m_stack.command(i));
        for (const ImageState* state : {&step->before(), &step->after()}) {
            add(state->original);
            add(state->work);
        }
    }
    return bytes;
}
