#include "document/Comment.h"

#include "document/AnnotatedImage.h"
#include "document/Canvas.h"
#include "settings/Preferences.h"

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

Comment::Comment(AnnotatedImage& tab, const CommentRecord& fields, int number)
    : Tab(&tab)
    , Number(number) {
    SetProperties(fields);
}

QString Comment::linkText(int masterPosition) {
    return QStringLiteral("[Linked to Comment %1]").arg(masterPosition + 1);
}

void Comment::SetProperties(const CommentRecord& fields, Propagate propagate) {
    static_cast<CommentRecord&>(*this) = fields;
    const bool moved = keepBoxInside();
    const int position = Tab->indexOf(this);
    if (isMaster() && position >= 0 && (moved || propagate == Propagate::Always)) {
        for (int linked : Tab->linkedTo(position)) {
            copyBoxAndLookTo(Tab->comment(linked));
            Tab->comment(linked).CalcGeometry();
        }
    }
    CalcGeometry();
}

bool Comment::keepBoxInside() {
    const QImage& image = Tab->DisplayImage.isNull() ? Tab->WorkImage : Tab->DisplayImage;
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

void Comment::CalcGeometry() {
    const int dx = TipX - BoxLeft, dy = TipY - BoxTop;
    if (dx == 0 && dy == 0) {
        // A tip on the box corner points nowhere: no arrowhead.
        ArrowPoint1 = ArrowPoint2 = QPoint(TipX, TipY);
    } else {
        const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
        const double ux = dx / d, uy = dy / d;
        const int a = roundEven(15 * ux), b = roundEven(15 * uy), a2 = roundEven(-15 * ux);
        ArrowPoint1 = QPoint(TipX - a + b, TipY - b + a2);
        ArrowPoint2 = QPoint(TipX - a - b, TipY - b - a2);
    }
    // Both base corners on both sides: an arrowhead pointing up and to the
    // right reaches left of the tip, and it must be wiped with the rest.
    const int p = PenWidth;
    const int left = std::min({TipX, BoxLeft, ArrowPoint1.x(), ArrowPoint2.x()}) - 15 - p;
    const int top = std::min({TipY, BoxTop, ArrowPoint1.y(), ArrowPoint2.y()}) - 15 - p;
    const int right =
        std::max({TipX, BoxLeft, BoxLeft + BoxWidth, ArrowPoint1.x(), ArrowPoint2.x()});
    const int bottom =
        std::max({TipY, BoxTop, BoxTop + BoxHeight, ArrowPoint1.y(), ArrowPoint2.y()});
    RepaintRect = QRect(left, top, right - left + 15 + 2 * p, bottom - top + 15 + 2 * p);
}

void Comment::DrawShadow(Canvas& canvas) const {
    if (!isMaster() || CommentShadow != 0)
        return;
    const QImage& work = Tab->WorkImage;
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

void Comment::DrawLink(Canvas& canvas) const {
    if (ArrowPoint1 == ArrowPoint2)
        return; // the tip is on the box corner
    const DrawState saved = canvas.state();
    canvas.setPen(LineColor, PenWidth);
    canvas.setBrush(FontBackgroundColor);
    canvas.line(BoxLeft, BoxTop, halfDown(ArrowPoint1.x() + ArrowPoint2.x()),
                halfDown(ArrowPoint1.y() + ArrowPoint2.y()));
    const QPoint head[3] = {QPoint(TipX, TipY), ArrowPoint1, ArrowPoint2};
    canvas.polygon(head, 3);
    canvas.setPen(saved.PenColor, saved.PenWidth);
    canvas.setBrush(saved.BrushColor);
}

void Comment::DrawComment(Canvas& canvas, bool fitHeight) {
    drawBox(canvas, fitHeight, TitleColor, TitleFontColor);
}

void Comment::DrawHighlighted(Canvas& canvas) {
    drawBox(canvas, false, TitleColor ^ 0xFFFFFF, TitleFontColor ^ 0xFFFFFF);
}

void Comment::drawBox(Canvas& canvas, bool fitHeight, Colour titleColor, Colour titleFontColor) {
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
            canvas.copyFrom(Tab->WorkImage,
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
        Number > 0 ? QStringLiteral("Comment %1").arg(Number) : QStringLiteral("Comment --");
    while (!header.isEmpty() && canvas.textWidth(header) >= BoxWidth)
        header.chop(1);
    canvas.setTextBackground(titleColor);
    canvas.textOut(L, T - 3, header);
    const int stampWidth = canvas.textWidth(TimeStamp);
    if (BoxWidth - canvas.textWidth(header) >= stampWidth)
        canvas.textOut(R - stampWidth, T - 3, TimeStamp);

    canvas.setFont(FontName, FontSize, FontColor);
    canvas.setTextBackground(FontBackgroundColor);
    const BodyLayout& body = layOutBody(canvas, h, !fitHeight || Tab->Resizing);
    for (qsizetype i = 0; i < body.pieces.size(); ++i)
        canvas.textOut(L - 2, T + body.pieces[i].y - 1, body.pieces[i].text, body.widths[i]);

    if (fitHeight) {
        const int y = Text.isEmpty() ? T + 2 * h : T + body.endY;
        BoxHeight = y + 13 - 4 - T;
        const int imageHeight = Tab->DisplayImage.height();
        if (T + BoxHeight > imageHeight - 5 - p)
            BoxHeight = imageHeight - 5 - p - T;
        CalcGeometry();
    }

    canvas.setPen(saved.PenColor, p);
    canvas.setBrush(saved.BrushColor);
    canvas.setFont(saved.FontName, saved.FontSize, saved.FontColor);
    canvas.setTextBackground(saved.TextBackground);
}

void takeLook(CommentRecord& comment, const Preferences& look) {
    comment.FontName = look.FontName;
    comment.FontSize = look.FontSize;
    comment.LineColor = look.LineColor;
    comment.FontColor = look.FontColor;
    comment.FontBackgroundColor = look.FontBackgroundColor;
    comment.PenWidth = look.penWidthPixels();
    comment.TitleColor = look.TitleColor;
    comment.CommentBevel = look.CommentBevel;
    comment.CommentShadow = look.CommentShadow;
    comment.TitleFontName = look.TitleFontName;
    comment.TitleFontSize = look.TitleFontSize;
    comment.TitleFontColor = look.TitleFontColor;
}

void giveLook(const CommentRecord& comment, Preferences& look) {
    look.FontName = comment.FontName;
    look.FontSize = comment.FontSize;
    look.LineColor = comment.LineColor;
    look.FontColor = comment.FontColor;
    look.FontBackgroundColor = comment.FontBackgroundColor;
    look.PenWidth = std::clamp(comment.PenWidth - 1, 0, 9); // a list position
    look.TitleColor = comment.TitleColor;
    look.CommentBevel = comment.CommentBevel;
    look.CommentShadow = comment.CommentShadow;
    look.TitleFontName = comment.TitleFontName;
    look.TitleFontSize = comment.TitleFontSize;
    look.TitleFontColor = comment.TitleFontColor;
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
