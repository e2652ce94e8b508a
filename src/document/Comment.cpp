#include "document/Comment.h"

#include "document/AnnotatedImage.h"
#include "document/Canvas.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The bevel of a box: four nested rectangles, outermost first.
constexpr Colour OuterBevel[4] = {0x525D5F, 0xD0DDDF, 0x9A9687, 0xBABABA};

// Rounds to the nearest whole number, halves to even.
int roundEven(double value) {
    return int(std::nearbyint(value));
}

// Halves rounding down, also for negative sums.
int halfDown(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

Comment::Comment(const CommentRecord& fields, int number, QSize picture)
    : m_number(number) {
    setProperties(fields, picture);
}

QString Comment::linkText(int masterPosition) {
    return QStringLiteral("[Linked to Comment %1]").arg(masterPosition + 1);
}

bool Comment::setProperties(const CommentRecord& fields, QSize picture) {
    static_cast<CommentRecord&>(*this) = fields;
    const bool moved = keepBoxInside(picture);
    updateGeometry();
    return moved;
}

bool Comment::keepBoxInside(QSize image) {
    if (!isMaster() || image.width() < 1 || image.height() < 1)
        return false;
    const int oldLeft = BoxLeft, oldTop = BoxTop;
    const int p = PenWidth;
    if (BoxLeft + BoxWidth > image.width() - 5 - p)
        BoxLeft = image.width() - BoxWidth - 5 - p;
    if (BoxTop + BoxHeight > image.height() - 5 - p)
        BoxTop = image.height() - BoxHeight - 5 - p;
    // The left and top margins win over a box too large for the picture.
    BoxLeft = std::max(BoxLeft, p + 4);
    BoxTop = std::max(BoxTop, p + 4);
    return BoxLeft != oldLeft || BoxTop != oldTop;
}

void Comment::copyBoxAndLookTo(CommentRecord& other) const {
    other.BoxLeft = BoxLeft;
    other.BoxTop = BoxTop;
    other.FontName = FontName;
    other.FontSize = FontSize;
    other.LineColor = LineColor;
    other.FontColor = FontColor;
    other.FontBackgroundColor = FontBackgroundColor;
    other.PenWidth = PenWidth;
    other.TitleColor = TitleColor;
    other.CommentBevel = CommentBevel;
    other.CommentShadow = CommentShadow;
    other.TitleFontColor = TitleFontColor;
    other.TitleFontName = TitleFontName;
    other.TitleFontSize = TitleFontSize;
    other.BoxWidth = BoxWidth;
    other.BoxHeight = BoxHeight;
}

void Comment::updateGeometry() {
    const int dx = TipX - BoxLeft, dy = TipY - BoxTop;
    if (dx == 0 && dy == 0) {
        // A tip on the box corner points nowhere: no arrowhead.
        m_arrowPoint1 = m_arrowPoint2 = QPoint(TipX, TipY);
    } else {
        const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
        const double ux = dx / d, uy = dy / d;
        const int a = roundEven(15 * ux), b = roundEven(15 * uy), a2 = roundEven(-15 * ux);
        m_arrowPoint1 = QPoint(TipX - a + b, TipY - b + a2);
        m_arrowPoint2 = QPoint(TipX - a - b, TipY - b - a2);
    }
    // Both base corners on both sides: an arrowhead pointing up and to the
    // right reaches left of the tip, and it must be wiped with the rest.
    const int p = PenWidth;
    const int left = std::min({TipX, BoxLeft, m_arrowPoint1.x(), m_arrowPoint2.x()}) - 15 - p;
    const int top = std::min({TipY, BoxTop, m_arrowPoint1.y(), m_arrowPoint2.y()}) - 15 - p;
    const int right =
        std::max({TipX, BoxLeft, BoxLeft + BoxWidth, m_arrowPoint1.x(), m_arrowPoint2.x()});
    const int bottom =
        std::max({TipY, BoxTop, BoxTop + BoxHeight, m_arrowPoint1.y(), m_arrowPoint2.y()});
    m_repaintRect = QRect(left, top, right - left + 15 + 2 * p, bottom - top + 15 + 2 * p);
}

void Comment::drawShadow(Canvas& canvas, const QImage& work) const {
    if (!isMaster() || CommentShadow != 0)
        return;
    const int p = PenWidth, k = int(1.3 * p);
    const int R = BoxLeft + BoxWidth, B = BoxTop + BoxHeight;
    constexpr double Factors[4] = {0.39, 0.58, 0.75, 0.9};
    // The first pixels of a run fade in.
    const auto factorAt = [](double f, int i) { return i < 4 ? 1 - (1 - f) * (0.6 + 0.1 * i) : f; };
    // The four columns row by row: the same pixels as column by column, as
    // no two columns share a pixel, but read and written in memory order.
    const int first = BoxTop - p + 2;
    const QRect clip = canvas.clip();
    for (int y = std::max(first, clip.top()); y <= std::min(B + k + 7, clip.bottom()); ++y)
        for (int j = 0; j < 4; ++j)
            if (y <= B + k + 4 + j)
                canvas.shadePixel(work, R + k + 5 + j, y, factorAt(Factors[j], y - first));
    for (int j = 0; j < 4; ++j) {
        const int y = B + k + 5 + j;
        const int start = BoxLeft - p + 2, last = R + k + 5 + j;
        if (y < clip.top() || y > clip.bottom())
            continue;
        for (int x = std::max(start, clip.left()); x <= std::min(last, clip.right()); ++x)
            canvas.shadePixel(work, x, y, factorAt(Factors[j], x - start));
    }
}

void Comment::drawLink(Canvas& canvas) const {
    if (m_arrowPoint1 == m_arrowPoint2)
        return; // the tip is on the box corner
    const DrawState saved = canvas.state();
    canvas.setPen(LineColor, PenWidth);
    canvas.setBrush(FontBackgroundColor);
    canvas.line(BoxLeft, BoxTop, halfDown(m_arrowPoint1.x() + m_arrowPoint2.x()),
                halfDown(m_arrowPoint1.y() + m_arrowPoint2.y()));
    const QPoint head[3] = {QPoint(TipX, TipY), m_arrowPoint1, m_arrowPoint2};
    canvas.polygon(head, 3);
    canvas.setPen(saved.PenColor, saved.PenWidth);
    canvas.setBrush(saved.BrushColor);
}

void Comment::drawComment(Canvas& canvas, const AnnotatedImage& picture, bool fitHeight) {
    drawBox(canvas, picture, fitHeight, TitleColor, TitleFontColor);
}

void Comment::drawHighlighted(Canvas& canvas, const AnnotatedImage& picture) {
    drawBox(canvas, picture, false, TitleColor ^ 0xFFFFFF, TitleFontColor ^ 0xFFFFFF);
}

void Comment::drawBox(Canvas& canvas, const AnnotatedImage& picture, bool fitHeight,
                      Colour titleColor, Colour titleFontColor) {
    if (!isMaster())
        return;
    const DrawState saved = canvas.state();
    const int L = BoxLeft, T = BoxTop, R = L + BoxWidth, B = T + BoxHeight, p = PenWidth;

    canvas.setFont(TitleFontName, TitleFontSize, titleFontColor);
    // The bevel: each rectangle filled and outlined in one colour.
    const int edges[4][4] = {{L - p - 4, T - p - 4, R + p + 4, B + p + 4},
                             {L - p - 4, T - p - 4, R + p + 3, B + p + 3},
                             {L - p - 3, T - p - 3, R + p + 3, B + p + 3},
                             {L - p - 3, T - p - 3, R + p + 2, B + p + 2}};
    for (int i = 0; i < 4; ++i) {
        const Colour colour = OuterBevel[CommentBevel == 1 ? 3 - i : i];
        canvas.setPen(colour, p);
        canvas.setBrush(colour);
        canvas.rectangle(edges[i][0], edges[i][1], edges[i][2], edges[i][3]);
    }

    const int h = canvas.textHeight();
    // With "none" the body or the header bar is a window onto the picture
    // (without the comments: the box still hides the lines under it,
    // its own included), not the grey face of the frame.
    const auto fill = [&](Colour colour, int left, int top, int right, int bottom) {
        if (colour == ColourNone) {
            canvas.copyFrom(picture.baseImage(),
                            QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
            return;
        }
        canvas.setPen(colour, p);
        canvas.setBrush(colour);
        canvas.rectangle(left, top, right, bottom);
    };
    fill(FontBackgroundColor, L - 3, T + h - 2, R + 3, B + 3);
    fill(titleColor, L - 3, T - 3, R + 3, T + h - 3);

    QString header =
        m_number > 0 ? QStringLiteral("Comment %1").arg(m_number) : QStringLiteral("Comment --");
    while (!header.isEmpty() && canvas.textWidth(header) >= BoxWidth)
        header.chop(1);
    canvas.setTextBackground(titleColor);
    canvas.textOut(L, T - 3, header);
    const int stampWidth = canvas.textWidth(TimeStamp);
    if (BoxWidth - canvas.textWidth(header) >= stampWidth)
        canvas.textOut(R - stampWidth, T - 3, TimeStamp);

    canvas.setFont(FontName, FontSize, FontColor);
    canvas.setTextBackground(FontBackgroundColor);
    const BodyLayout& body = layOutBody(canvas, h, !fitHeight || picture.resizing());
    for (qsizetype i = 0; i < body.pieces.size(); ++i)
        canvas.textOut(L - 2, T + body.pieces[i].y - 1, body.pieces[i].text, body.widths[i]);

    if (fitHeight) {
        const int y = Text.isEmpty() ? T + 2 * h : T + body.endY;
        BoxHeight = y + 13 - 4 - T;
        const int imageHeight = picture.displayImage().height();
        if (T + BoxHeight > imageHeight - 5 - p)
            BoxHeight = imageHeight - 5 - p - T;
        updateGeometry();
    }

    canvas.setPen(saved.PenColor, p);
    canvas.setBrush(saved.BrushColor);
    canvas.setFont(saved.FontName, saved.FontSize, saved.FontColor);
    canvas.setTextBackground(saved.TextBackground);
}

void takeLook(CommentRecord& comment, const CommentLook& look) {
    comment.FontName = look.fontName;
    comment.FontSize = look.fontSize;
    comment.LineColor = look.lineColour;
    comment.FontColor = look.fontColour;
    comment.FontBackgroundColor = look.fontBackgroundColour;
    comment.PenWidth = look.penWidth;
    comment.TitleColor = look.titleColour;
    comment.CommentBevel = int(look.bevel);
    comment.CommentShadow = look.shadow ? 0 : 1;
    comment.TitleFontName = look.titleFontName;
    comment.TitleFontSize = look.titleFontSize;
    comment.TitleFontColor = look.titleFontColour;
}

void giveLook(const CommentRecord& comment, CommentLook& look) {
    look.fontName = comment.FontName;
    look.fontSize = comment.FontSize;
    look.lineColour = comment.LineColor;
    look.fontColour = comment.FontColor;
    look.fontBackgroundColour = comment.FontBackgroundColor;
    look.penWidth = std::clamp(comment.PenWidth, 1, 10); // what the list offers
    look.titleColour = comment.TitleColor;
    // The painting knows only "Inner" and shadows only at 0.
    look.bevel = comment.CommentBevel == 1 ? CommentLook::Bevel::Inner : CommentLook::Bevel::Outer;
    look.shadow = comment.CommentShadow == 0;
    look.titleFontName = comment.TitleFontName;
    look.titleFontSize = comment.TitleFontSize;
    look.titleFontColour = comment.TitleFontColor;
}

const Comment::BodyLayout& Comment::layOutBody(Canvas& canvas, int headerHeight, bool limit) {
    // Breaking the text into lines measures it character by character; a
    // drag repaints every box on each step, so the lines are kept until
    // something they depend on changes.  They are kept relative to the box.
    BodyLayout& cache = m_body;
    const bool same = cache.valid && cache.text == Text && cache.fontName == FontName &&
                      cache.fontSize == FontSize && cache.headerHeight == headerHeight &&
                      cache.boxWidth == BoxWidth && cache.limit == limit &&
                      (!limit || cache.boxHeight == BoxHeight);
    if (same)
        return cache;
    const CommentText::Layout layout = CommentText::layout(
        CommentText::bodyLines(Text),
        [&canvas](const QString& text) { return canvas.textWidth(text); }, canvas.textHeight(),
        headerHeight, BoxWidth, 0, BoxHeight, limit);
    cache = {true,      Text,  FontName, FontSize, headerHeight, BoxWidth,
             BoxHeight, limit, {},       {},       layout.endY};
    for (const auto& piece : layout.pieces) {
        cache.pieces.append(piece);
        cache.widths.append(canvas.textWidth(piece.text));
    }
    return cache;
}

namespace CommentText {

QStringList bodyLines(const QString& text) {
    QString plain = text;
    plain.replace(QStringLiteral(" \r\r\n"), QStringLiteral("\r\n"));
    plain.replace(QStringLiteral("\r\r\n"), QStringLiteral("\r\n"));
    // Lone LF or CR, as other programs write them, break lines too.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return plain.split(breaks);
}

namespace {

// The first position c >= s at which line[s..c] no longer fits in `room`,
// or the line's length.  A text grows wider as it grows longer, so the
// search doubles its step and then halves it: a piece costs a few
// measurements, not one per character, which on a long line without a
// blank made opening a document take minutes.
int firstOverflow(const QString& line, int s, int room,
                  const std::function<int(const QString&)>& width) {
    const int n = int(line.size());
    const auto fits = [&](int c) { return width(line.mid(s, c - s + 1)) <= room; };
    int good = s - 1, bad = n; // line[s..good] fits; line[s..bad] does not, or bad == n
    for (int step = 1; good + step < n; step *= 2) {
        if (!fits(good + step)) {
            bad = good + step;
            break;
        }
        good += step;
        if (step > n)
            break;
    }
    while (bad - good > 1) {
        const int middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    return bad;
}

} // namespace

Layout layout(const QStringList& lines, const std::function<int(const QString&)>& width,
              int lineHeight, int startY, int boxWidth, int boxTop, int boxHeight, bool limit) {
    Layout out{{}, startY};
    int& y = out.endY;
    const int room = boxWidth - 10;
    const auto full = [&] { return limit && y - 4 - boxTop + lineHeight >= boxHeight; };
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            y += lineHeight;
            continue;
        }
        const int n = int(line.size());
        int s = 0;
        bool stopped = false;
        while (s < n) {
            const int c = firstOverflow(line, s, room, width);
            if (c >= n)
                break;
            // The last blank up to the character that overflows.
            const int space = int(line.lastIndexOf(QLatin1Char(' '), c));
            if (full()) {
                stopped = true;
                break;
            }
            if (s == c) {
                // A single character wider than the box: left out.
                y += lineHeight;
                s = c + 1;
            } else if (space > s) {
                out.pieces.append({line.mid(s, space - s), y});
                y += lineHeight;
                s = space + 1;
            } else {
                out.pieces.append({line.mid(s, c - s), y});
                y += lineHeight;
                s = c;
            }
        }
        if (!stopped && s < n && !full()) {
            out.pieces.append({line.mid(s), y});
            y += lineHeight;
        }
    }
    return out;
}

} // namespace CommentText
