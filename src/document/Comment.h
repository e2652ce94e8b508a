#pragma once

#include "common/Colour.h"
#include "document/CommentLook.h"
#include "document/CommentRecord.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class AnnotatedImage;
class Canvas;

// How a body text is broken into lines inside a box.
namespace CommentText {

// The body lines: soft line breaks (a blank and CR CR LF, or CR CR LF)
// become hard ones, then the text is split at its line breaks.
QStringList bodyLines(const QString& text);

struct Piece {
    QString text;
    int y; // top of the line's text cell
};
struct Layout {
    QList<Piece> pieces;
    int endY; // below the last line laid out
};

// Lays the body lines out from `startY`, each line `lineHeight` high, in a
// text area `boxWidth` - 10 wide (`width` measures a text).  With `limit`,
// nothing is laid out whose line would reach below the box: `boxTop` and
// `boxHeight` give the bottom.
Layout layout(const QStringList& lines, const std::function<int(const QString&)>& width,
              int lineHeight, int startY, int boxWidth, int boxTop, int boxHeight, bool limit);

} // namespace CommentText

// One comment on a tab's picture: a box with a header bar and a body text,
// and a line with a filled arrowhead from the box's top-left corner to a
// point of the picture.  A master comment owns its box; a linked comment
// shares the box of an earlier master and adds only its own arrow.
//
// The stored fields are the record's; the rest is derived from them.
class Comment : public CommentRecord {
public:
    // Takes every stored field and the number and lays the comment out on a
    // picture of size `picture` (a master's box is moved inside it).  It is
    // neither added to the picture's list nor painted: the caller does both.
    Comment(const CommentRecord& fields, int number, QSize picture);

    // Whether setting the properties passes the look and the box on to the
    // comments linked to this one: only when the box had to be moved into
    // the picture, or always (the properties dialog).  The picture's list
    // does the passing on (AnnotatedImage::setProperties).
    enum class Propagate { WhenMoved, Always };
    // Stores all fields, keeps a master's box inside the picture and lays
    // the arrow out; true if the box had to be moved.
    bool setProperties(const CommentRecord& fields, QSize picture);
    // Moves a master's box inside the picture's margins; true if it moved.
    bool keepBoxInside(QSize picture);
    // Recomputes the arrowhead and the area the comment covers.
    void updateGeometry();

    // The shadow darkens the pixels of the picture without comments.
    void drawShadow(Canvas& canvas, const QImage& work) const;
    void drawLink(Canvas& canvas) const;
    // Paints a master's frame, header and body on `picture`'s display.
    // `fitHeight` sets BoxHeight to what the text needs.
    void drawComment(Canvas& canvas, const AnnotatedImage& picture, bool fitHeight = false);
    // As drawComment with the header colours inverted: a drop target.
    void drawHighlighted(Canvas& canvas, const AnnotatedImage& picture);

    bool isMaster() const { return LinkedTo < 0; }
    const CommentRecord& record() const { return *this; }
    // The look of this comment (fonts, colours, pen, bevel, shadow) and its
    // box copied onto `other`, as linked comments follow their master.
    void copyBoxAndLookTo(CommentRecord& other) const;

    // The text of a comment linked to the master at `masterPosition`.
    static QString linkText(int masterPosition);

    // Shown in the header: the position in the list plus one.
    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    // The base corners of the arrowhead.
    QPoint arrowPoint1() const { return m_arrowPoint1; }
    QPoint arrowPoint2() const { return m_arrowPoint2; }
    // Everything the comment paints.
    QRect repaintRect() const { return m_repaintRect; }

private:
    // The body text broken into lines, y relative to the box top, with the
    // width of each piece, and what it was laid out for.
    struct BodyLayout {
        bool valid = false;
        QString text, fontName;
        int fontSize = 0, headerHeight = 0, boxWidth = 0, boxHeight = 0;
        bool limit = false;
        QList<CommentText::Piece> pieces;
        QList<int> widths;
        int endY = 0;
    };
    BodyLayout m_body;
    int m_number;
    QPoint m_arrowPoint1, m_arrowPoint2;
    QRect m_repaintRect;
    void drawBox(Canvas& canvas, const AnnotatedImage& picture, bool fitHeight, Colour titleColor,
                 Colour titleFontColor);
    const BodyLayout& layOutBody(Canvas& canvas, int headerHeight, bool limit);
};

// The look of comments (fonts, colours, pen, bevel, shadow) between a
// comment and a look, such as the drawing preferences new comments take.
void takeLook(CommentRecord& comment, const CommentLook& look);
void giveLook(const CommentRecord& comment, CommentLook& look);
