#include "document/AnnotatedImage.h"

#include "document/CommentLook.h"
#include "document/MarkShape.h"
#include "document/PictureMemory.h"
#include "document/Redaction.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// Far beyond any picture (JPEG stops at 65,500 pixels a side), yet a sum
// of a few of them, as the geometry and the painting take, stays far from
// the end of an int.
constexpr int CoordinateLimit = 1 << 24;
// The widest pen and the largest font the properties offer, with room.
constexpr int PenWidthLimit = 100;
constexpr int FontSizeLimit = 999;

// A stored record as the picture can use it: a damaged or hostile file may
// hold any number in any field.
CommentRecord usable(CommentRecord r) {
    for (qint32* coordinate : {&r.TipX, &r.TipY, &r.BoxLeft, &r.BoxTop})
        *coordinate = std::clamp(*coordinate, -CoordinateLimit, CoordinateLimit);
    r.BoxWidth = std::clamp(r.BoxWidth, 0, CoordinateLimit);
    r.BoxHeight = std::clamp(r.BoxHeight, 0, CoordinateLimit);
    r.PenWidth = std::clamp(r.PenWidth, 1, PenWidthLimit);
    r.FontSize = std::clamp(r.FontSize, 1, FontSizeLimit);
    r.TitleFontSize = std::clamp(r.TitleFontSize, 1, FontSizeLimit);
    return r;
}

} // namespace

AnnotatedImage::~AnnotatedImage() = default;

QSize AnnotatedImage::pictureSize() const {
    return (m_displayImage.isNull() ? m_workImage : m_displayImage).size();
}

void AnnotatedImage::setPictures(const QImage& picture) {
    m_originalImage = m_workImage = m_displayImage = picture;
}

void AnnotatedImage::setProperties(int index, const CommentRecord& fields,
                                   Comment::Propagate propagate) {
    Comment& c = comment(index);
    const bool moved = c.setProperties(fields, pictureSize());
    if (c.isMaster() && (moved || propagate == Comment::Propagate::Always)) {
        for (int linked : linkedTo(index)) {
            c.copyBoxAndLookTo(comment(linked));
            comment(linked).updateGeometry();
        }
    }
}

int AnnotatedImage::indexOf(const Comment* comment) const {
    for (size_t i = 0; i < m_comments.size(); ++i)
        if (m_comments[i].get() == comment)
            return int(i);
    return -1;
}

void AnnotatedImage::loadPicture(const QImage& picture, const QList<CommentRecord>& comments,
                                 const QList<MarkRecord>& marks) {
    m_originalImage = picture;
    m_workImage = picture; // shares the pixels until a crop
    m_displayImage = QImage();
    m_cropOffset = QPoint();
    m_marks.clear();
    loadComments(comments);
    setMarks(marks);
    redrawComments();
}

bool AnnotatedImage::loadFile(const QString& path, QString* error) {
    const auto loaded = ImageFiles::loadImageFile(path, error);
    if (!loaded)
        return false;
    loadPicture(loaded->image, loaded->comments, loaded->marks);
    return true;
}

bool AnnotatedImage::loadFile(const QString& path, QString* error, PictureMemory& memory) {
    // Asked before decoding, by the size the header claims: what the
    // decoded picture will take is known from it.
    const auto admit = [this, &memory](QSize size, bool comments) {
        const qint64 bytes = qint64(size.width()) * size.height() * 4 * (comments ? 2 : 1);
        return memory.fits(this, bytes) ? QString() : memory.tooLargeText(this, bytes);
    };
    const auto loaded = ImageFiles::loadImageFile(path, error, admit);
    if (!loaded)
        return false;
    memory.hold(this, pictureBytes(loaded->image,
                                   !(loaded->comments.isEmpty() && loaded->marks.isEmpty())));
    loadPicture(loaded->image, loaded->comments, loaded->marks);
    return true;
}

qint64 AnnotatedImage::pictureBytes(const QImage& picture, bool comments) {
    return picture.sizeInBytes() * (comments ? 2 : 1);
}

ImageFiles::TabPicture AnnotatedImage::picture() const {
    return {m_workImage, m_displayImage, commentRecords(), m_marks};
}

bool AnnotatedImage::crop(const QRect& rect) {
    const QRect r = rect & m_workImage.rect();
    if (r.isEmpty())
        return false;
    m_cropOffset += r.topLeft();
    // The display holds a full repaint, shadows included, and drawing gives
    // the same pixels wherever it lands: its part is what a repaint of the
    // cut picture gives, except for lines the new edge cuts, which are
    // rasterised from where the edge clips them.  Those areas are painted
    // again; the display then equals a full repaint, so nothing changes
    // under the user's eyes at the next one.
    const bool painted =
        !m_comments.empty() && m_marks.isEmpty() && m_displayImage.size() == m_workImage.size();
    m_workImage = m_workImage.copy(r);
    moveComments(-r.topLeft());
    if (!painted) {
        m_displayImage = QImage();
        redrawComments();
        return true;
    }
    m_displayImage = m_displayImage.copy(r);
    displayChanged({});
    const QRect picture = m_workImage.rect();
    for (const auto& c : m_comments) {
        const QRect link = linkArea(*c);
        if (!picture.contains(link) && picture.intersects(link))
            repaintArea(link);
    }
    return true;
}

QRect AnnotatedImage::linkArea(const Comment& c) {
    const int reach = c.PenWidth + 1;
    return QRect(QPoint(std::min({c.BoxLeft, c.TipX, c.arrowPoint1().x(), c.arrowPoint2().x()}),
                        std::min({c.BoxTop, c.TipY, c.arrowPoint1().y(), c.arrowPoint2().y()})),
                 QPoint(std::max({c.BoxLeft, c.TipX, c.arrowPoint1().x(), c.arrowPoint2().x()}),
                        std::max({c.BoxTop, c.TipY, c.arrowPoint1().y(), c.arrowPoint2().y()})))
        .adjusted(-reach, -reach, reach, reach);
}

void AnnotatedImage::undoCrop() {
    m_workImage = m_originalImage;
    moveComments(m_cropOffset);
    m_cropOffset = QPoint();
    redrawComments();
}

bool AnnotatedImage::canUndoCrop() const {
    return m_workImage.width() < m_originalImage.width() ||
           m_workImage.height() < m_originalImage.height();
}

bool AnnotatedImage::redact(const QRect& rect) {
    const QRect r = rect & m_workImage.rect();
    if (r.isEmpty())
        return false;
    const int block = Redaction::blockSize(r.size());
    const bool shared = m_originalImage.cacheKey() == m_workImage.cacheKey();
    Redaction::pixelate(m_workImage, r, r.topLeft(), block);
    if (shared) {
        m_originalImage = m_workImage; // still one picture, not two
    } else {
        // The same blocks on the original: the work picture is a part of it.
        const QRect inOriginal = r.translated(m_cropOffset);
        Redaction::pixelate(m_originalImage, inOriginal, inOriginal.topLeft(), block);
    }
    if (m_comments.empty() && m_marks.isEmpty())
        redrawComments();
    else
        repaintMarks(r);
    return true;
}

ImageState AnnotatedImage::state() const {
    return {m_originalImage, m_workImage, m_cropOffset, commentRecords(), m_marks};
}

void AnnotatedImage::restoreState(const ImageState& s) {
    // Painting leaves the pen of the last box in the drawing state; an undo
    // leaves it as it was, with the drawing preferences chosen since.
    const DrawState drawing = m_displayState;
    const auto keepDrawing = qScopeGuard([&] { m_displayState = drawing; });
    if (!state().samePictures(s)) {
        m_originalImage = s.original;
        m_workImage = s.work;
        m_cropOffset = s.cropOffset;
        m_marks = s.marks;
        setComments(s.comments);
        m_displayImage = QImage();
        redrawComments();
        notifyComments();
        return;
    }
    // Only where a comment changed, or its number did: the cost of the
    // change, not of the picture.
    const auto differs = [&](int i) {
        return i >= count() || i >= s.comments.size() || comment(i).record() != s.comments[i];
    };
    QList<int> changed;
    QRect area;
    for (int i = 0; i < std::max(count(), int(s.comments.size())); ++i) {
        if (!differs(i))
            continue;
        changed.append(i);
        if (i < count())
            area |= comment(i).repaintRect();
    }
    setComments(s.comments);
    for (int i : changed)
        if (i < count())
            area |= comment(i).repaintRect();
    if (m_marks != s.marks) {
        // Every mark that differs, where it was and where it goes.
        QRect marked;
        for (int i = 0; i < std::max(markCount(), int(s.marks.size())); ++i) {
            if (i < markCount() && i < s.marks.size() && m_marks[i] == s.marks[i])
                continue;
            if (i < markCount())
                marked |= MarkShape::bounds(m_marks[i]);
            if (i < s.marks.size())
                marked |= MarkShape::bounds(s.marks[i]);
        }
        // A step's number follows from the steps before it.
        for (int i = 0; i < s.marks.size(); ++i)
            if (s.marks[i].Kind == MarkRecord::Step)
                marked |= MarkShape::bounds(s.marks[i]);
        const bool whole = m_marks.isEmpty() || s.marks.isEmpty();
        m_marks = s.marks;
        if (whole || m_comments.empty()) {
            redrawComments();
            notifyComments();
            return;
        }
        repaintMarks(marked | area);
        notifyComments();
        return;
    }
    if (m_comments.empty())
        redrawComments();
    else if (!area.isEmpty())
        repaintArea(wholeCommentsArea(area));
    notifyComments();
}

QRect AnnotatedImage::wholeCommentsArea(QRect area) const {
    // A line cut by the edge of a clip is rasterised from where the edge
    // cuts it, a pixel off here and there; a comment painted whole is not.
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& c : m_comments) {
            if (c->repaintRect().intersects(area) && !area.contains(c->repaintRect())) {
                area |= c->repaintRect();
                grown = true;
            }
        }
    }
    return area;
}

void AnnotatedImage::setComments(const QList<CommentRecord>& records) {
    // m_comments that stay as they were, also one place up or down (a step
    // that deleted or added one), are kept; the others take over a comment
    // object all the same, whose laid out text still serves while their
    // text, font and box width are the same (a crop moves them all).
    std::vector<std::unique_ptr<Comment>> old = std::move(m_comments);
    m_comments.clear();
    m_comments.resize(size_t(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        for (int j : {i, i + 1, i - 1}) {
            if (j < 0 || j >= int(old.size()))
                continue;
            auto& candidate = old[size_t(j)];
            if (candidate && candidate->record() == records[i]) {
                m_comments[size_t(i)] = std::move(candidate);
                m_comments[size_t(i)]->setNumber(i + 1);
                break;
            }
        }
    }
    size_t spare = 0;
    for (int i = 0; i < records.size(); ++i) {
        auto& slot = m_comments[size_t(i)];
        if (slot)
            continue;
        while (spare < old.size() && !old[spare])
            ++spare;
        if (spare < old.size())
            slot = std::move(old[spare]);
        else
            slot = std::make_unique<Comment>(records[i], i + 1, pictureSize());
        static_cast<CommentRecord&>(*slot) = records[i]; // as it was, wherever it was
        slot->setNumber(i + 1);
        slot->updateGeometry();
    }
}

void AnnotatedImage::moveComments(QPoint delta) {
    for (MarkRecord& m : m_marks)
        m = MarkShape::moved(m, delta);
    for (auto& c : m_comments) {
        c->TipX += delta.x();
        c->TipY += delta.y();
        c->BoxLeft += delta.x();
        c->BoxTop += delta.y();
        c->updateGeometry();
    }
}

void AnnotatedImage::loadComments(const QList<CommentRecord>& records) {
    ++m_batch;
    const auto tell = qScopeGuard([this] {
        --m_batch;
        notifyComments();
    });
    m_comments.clear();
    m_comments.reserve(size_t(records.size()));
    for (const CommentRecord& record : records)
        appendComment(usable(record)); // numbers follow the order in the file
    // A master's box may have been moved inside the picture after its
    // linked comments were read: they share its corner.  A link that names
    // no earlier master (a damaged file) makes the comment a master.
    for (int i = 0; i < count(); ++i) {
        Comment& linked = comment(i);
        const int master = linked.LinkedTo;
        if (master < 0)
            continue;
        if (master >= i || !comment(master).isMaster()) {
            CommentRecord fields = linked.record();
            fields.LinkedTo = -1;
            setProperties(i, fields);
            continue;
        }
        const Comment& owner = comment(master);
        if (linked.BoxLeft != owner.BoxLeft || linked.BoxTop != owner.BoxTop) {
            linked.BoxLeft = owner.BoxLeft;
            linked.BoxTop = owner.BoxTop;
            linked.updateGeometry();
        }
    }
}

QList<CommentRecord> AnnotatedImage::commentRecords() const {
    QList<CommentRecord> records;
    records.reserve(count());
    for (const auto& comment : m_comments)
        records.append(comment->record());
    return records;
}

Comment& AnnotatedImage::appendComment(const CommentRecord& fields) {
    m_comments.push_back(std::make_unique<Comment>(fields, count() + 1, pictureSize()));
    notifyComments();
    return *m_comments.back();
}

void AnnotatedImage::setCommentText(int index, const QString& text, const QString& timeStamp) {
    if (index < 0 || index >= count())
        return;
    comment(index).Text = text;
    comment(index).TimeStamp = timeStamp;
    notifyComments();
}

void AnnotatedImage::notifyComments() {
    if (m_batch == 0)
        commentsChanged();
}

void AnnotatedImage::commentsChanged() {}

void AnnotatedImage::setDrawingDefaults(const CommentLook& look) {
    m_displayState.PenWidth = look.penWidth;
    m_displayState.PenColor = look.lineColour;
    m_displayState.FontColor = look.fontColour;
    m_displayState.BrushColor = look.fontBackgroundColour;
    m_displayState.FontName = look.fontName;
    m_displayState.FontSize = look.fontSize;
}

bool AnnotatedImage::detachDisplay() {
    const QImage& base = baseImage();
    if (!m_displayImage.isNull() && m_displayImage.size() == base.size() &&
        m_displayImage.format() == base.format() && m_displayImage.cacheKey() != base.cacheKey())
        return false;
    m_displayImage = base.copy();
    return true;
}

std::unique_ptr<Canvas> AnnotatedImage::displayCanvas() {
    detachDisplay();
    return std::make_unique<Canvas>(m_displayImage, m_displayState);
}

void AnnotatedImage::redrawComments() {
    rebuildMarked();
    if (m_comments.empty()) {
        m_displayImage = baseImage(); // nothing painted: share the pixels
        displayChanged({});
        return;
    }
    const bool sameSize = m_displayImage.size() == m_workImage.size();
    const bool copied = detachDisplay();
    auto canvas = std::make_unique<Canvas>(m_displayImage, m_displayState);
    if (!copied) // a fresh copy is the work picture already
        restoreArea(*canvas, baseImage().rect());
    paintComments(*canvas);
    canvas.reset();
    displayChanged(sameSize ? m_displayImage.rect() : QRect());
}

void AnnotatedImage::paintComments(Canvas& canvas, int highlighted, const QRect& area) {
    const auto reaches = [&area](const Comment& c) {
        return area.isNull() || c.repaintRect().intersects(area);
    };
    for (auto& comment : m_comments)
        if (reaches(*comment))
            comment->drawShadow(canvas, baseImage());
    for (auto& comment : m_comments)
        if (reaches(*comment))
            comment->drawLink(canvas);
    for (int i = 0; i < count(); ++i) {
        if (!reaches(comment(i)))
            continue;
        if (i == highlighted)
            comment(i).drawHighlighted(canvas, *this);
        else
            comment(i).drawComment(canvas, *this);
    }
}

void AnnotatedImage::repaintArea(const QRect& area, int highlighted,
                                 const std::function<void(Canvas&)>& under) {
    const QRect clipped = area & m_workImage.rect();
    if (clipped.isEmpty())
        return;
    auto canvas = displayCanvas();
    canvas->setClip(clipped);
    restoreArea(*canvas, clipped);
    if (under)
        under(*canvas);
    paintComments(*canvas, highlighted, clipped);
    canvas.reset();
    displayChanged(clipped);
}

void AnnotatedImage::restoreArea(Canvas& canvas, const QRect& area) {
    canvas.copyFrom(baseImage(), area);
}

void AnnotatedImage::displayChanged(const QRect&) {}

AnnotatedImage::Hit AnnotatedImage::hitTest(QPoint point, int first) const {
    const int x = point.x(), y = point.y();
    const int m = m_displayState.PenWidth + 4;
    const auto test = [&](int index) -> HitKind {
        const Comment& c = comment(index);
        const bool inBox = !(x < c.BoxLeft - m || x > c.BoxLeft + c.BoxWidth + m ||
                             y < c.BoxTop - m || y > c.BoxTop + c.BoxHeight + m);
        if (inBox && c.isMaster()) {
            const int h = Canvas::lineHeight(c.TitleFontName, c.TitleFontSize);
            return (y <= c.BoxTop + h - 2 || y > c.BoxTop + c.BoxHeight + 1) ? HitHeader : HitBody;
        }
        if (c.arrowPoint1() == c.arrowPoint2())
            return HitNothing;
        // Inside the triangle (or on its edge) when the point is on the same
        // side of all three edges.
        const QPoint tip(c.TipX, c.TipY);
        const auto side = [&](QPoint a, QPoint b) {
            return qint64(b.x() - a.x()) * (y - a.y()) - qint64(b.y() - a.y()) * (x - a.x());
        };
        const qint64 s1 = side(tip, c.arrowPoint1()), s2 = side(c.arrowPoint1(), c.arrowPoint2()),
                     s3 = side(c.arrowPoint2(), tip);
        const bool negative = s1 < 0 || s2 < 0 || s3<0, positive = s1> 0 || s2 > 0 || s3 > 0;
        return negative && positive ? HitNothing : HitArrow;
    };
    if (first >= 0 && first < count())
        if (const HitKind kind = test(first); kind != HitNothing)
            return {kind, first};
    for (int i = count() - 1; i >= 0; --i)
        if (const HitKind kind = test(i); kind != HitNothing)
            return {kind, i};
    return {};
}

QList<int> AnnotatedImage::linkedTo(int master) const {
    QList<int> linked;
    for (int i = 0; i < count(); ++i)
        if (comment(i).LinkedTo == master && i != master)
            linked.append(i);
    return linked;
}

void AnnotatedImage::deleteComment(int index) {
    if (index < 0 || index >= count())
        return;
    const QRect changed = comment(index).repaintRect();
    for (int i = index + 1; i < count(); ++i)
        comment(i).setNumber(comment(i).number() - 1);
    m_comments.erase(m_comments.begin() + index);
    for (auto& c : m_comments) {
        if (c->LinkedTo == index) {
            // Its master is gone without a successor: it keeps its arrow and
            // gets a box of its own.
            c->LinkedTo = -1;
            c->keepBoxInside(pictureSize());
            c->updateGeometry();
        } else if (c->LinkedTo > index) {
            c->LinkedTo -= 1;
            c->BoxWidth = 0;
            c->Text = Comment::linkText(c->LinkedTo);
            c->updateGeometry();
        }
    }
    // The numbers in the headers of the later boxes changed as well.
    QRect renumbered = changed;
    for (int i = index; i < count(); ++i)
        renumbered |= comment(i).repaintRect();
    repaintArea(renumbered);
    notifyComments();
}

void AnnotatedImage::deleteGroup(int master) {
    QList<int> group = linkedTo(master);
    group.prepend(master);
    ++m_batch;
    const auto tell = qScopeGuard([this] {
        --m_batch;
        notifyComments();
    });
    // From the last: the positions still to delete stay valid.
    for (auto it = group.crbegin(); it != group.crend(); ++it)
        deleteComment(*it);
}

void AnnotatedImage::promoteFirstLinked(int master) {
    const QList<int> linked = linkedTo(master);
    if (linked.isEmpty())
        return;
    Comment& heir = comment(linked.first());
    const Comment& old = comment(master);
    heir.Text = old.Text;
    heir.BoxWidth = old.BoxWidth;
    heir.BoxHeight = old.BoxHeight;
    heir.LinkedTo = -1;
    heir.updateGeometry();
    for (int i : linked.mid(1)) {
        Comment& other = comment(i);
        other.LinkedTo = linked.first();
        other.BoxWidth = 0;
        other.Text = Comment::linkText(other.LinkedTo);
        other.updateGeometry();
    }
    notifyComments();
}

void AnnotatedImage::clearComments(const CommentLook& look) {
    m_comments.clear();
    m_displayImage = baseImage();
    setDrawingDefaults(look);
    displayChanged({});
    notifyComments();
}

bool AnnotatedImage::growFor(const Comment& c) {
    // Room for the whole box with its margin, frame and shadow, which ends
    // trunc(1.3 * pen) + 8 pixels beyond the box.
    const int k = int(1.3 * c.PenWidth);
    QSize size = m_workImage.size();
    if (size.width() < c.BoxWidth)
        size.setWidth(k + c.BoxLeft + c.BoxWidth + 9);
    if (size.height() < c.BoxHeight)
        size.setHeight(k + c.BoxTop + c.BoxHeight + 9);
    if (size == m_workImage.size())
        return false;
    QImage grown(size, m_workImage.isNull() ? QImage::Format_RGB32 : m_workImage.format());
    grown.fill(Qt::white);
    {
        QPainter painter(&grown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_workImage);
    }
    m_workImage = grown;
    m_displayImage = QImage();
    rebuildMarked();
    return true;
}
