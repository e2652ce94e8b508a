#include "document/Canvas.h"

#include <algorithm>
#include <cstring>

// m_metrics is built from m_font in this list, which works only because m_font is declared before
// m_metrics; the font comes from the DrawState's name and size, so a canvas starts in the state's
// font.
Canvas::Canvas(QImage& image, DrawState& state)
    : m_image(image)
    , m_state(state)
    , m_font(fontFor(state.FontName, state.FontSize))
    , m_metrics(m_font) {
    // The painter stays open on the picture until the destructor. Antialiasing is off so that
    // fills and lines land on whole pixels, as the pixel rules require.
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_clip = m_image.rect();
    // Only a 32-bit picture gets a raw pixel pointer. For any other depth m_bits stays null, and
    // shadePixel falls back to setPixel.
    if (m_image.depth() == 32) {
        m_bits = m_image.bits(); // the painter has made the pixels our own
        m_stride = m_image.bytesPerLine();
    }
    m_painter.setFont(m_font);
    applyPen();
    applyBrush();
}

Canvas::~Canvas() {
    m_painter.end();
}

void Canvas::setPen(Colour colour, int width) {
    m_state.PenColor = colour;
    // The state is written first, so the next canvas on the same DrawState starts with this pen. A
    // width below 1 is stored as 1.
    m_state.PenWidth = std::max(1, width);
    applyPen();
}

void Canvas::setBrush(Colour colour) {
    m_state.BrushColor = colour;
    applyBrush();
}

void Canvas::setFont(const QString& name, int pointSize, Colour colour) {
    m_state.FontColor = colour;
    // The font colour is always taken. The font and its metrics are rebuilt only when the face or
    // the size really changes, since textOut reads the colour from the state on every call anyway.
    if (name == m_state.FontName && pointSize == m_state.FontSize)
        return;
    m_state.FontName = name;
    m_state.FontSize = pointSize;
    applyFont();
}

void Canvas::setTextBackground(Colour colour) {
    m_state.TextBackground = colour;
}

void Canvas::applyPen() {
    // Flat caps leave a line's end point out; mitred joins keep the corners
    // of outlines square.
    QPen pen(toQColor(m_state.PenColor), std::max(1, m_state.PenWidth), Qt::SolidLine, Qt::FlatCap,
             Qt::MiterJoin);
    // A "none" pen becomes Qt::NoPen, so lines and polygon outlines draw nothing, while polygon
    // fills still use the brush.
    if (m_state.PenColor == ColourNone)
        pen.setStyle(Qt::NoPen);
    m_painter.setPen(pen);
}

void Canvas::applyBrush() {
    if (m_state.BrushColor == ColourNone)
        m_painter.setBrush(Qt::NoBrush);
    else
        m_painter.setBrush(toQColor(m_state.BrushColor));
}

void Canvas::applyFont() {
    m_font = fontFor(m_state.FontName, m_state.FontSize);
    m_metrics = QFontMetrics(m_font);
    m_painter.setFont(m_font);
}

void Canvas::rectangle(int left, int top, int right, int bottom) {
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // After the corners are put in order, a rectangle with no width or no height draws nothing at
    // all, not even its outline.
    if (right == left || bottom == top)
        return;
    if (m_state.BrushColor != ColourNone)
        m_painter.fillRect(QRect(left, top, right - left, bottom - top),
                           toQColor(m_state.BrushColor));
    if (m_state.PenColor == ColourNone)
        return;
    // The outline as four bands centred on the border pixels.
    const int p = std::max(1, m_state.PenWidth);
    const int out = p / 2;
    const QColor colour = toQColor(m_state.PenColor);
    // Example with left 10, right 20 and p 3: out is 1, x0 is 9, x1 is 20-1-1 = 18 and spanW is
    // 12. The left band covers columns 9..11 around border column 10, and the right band covers
    // 18..20 around the last filled column, 19.
    const int x0 = left - out, x1 = right - 1 - (p - 1) / 2; // first columns of the side bands
    const int y0 = top - out, y1 = bottom - 1 - (p - 1) / 2;
    const int spanW = x1 + p - x0, spanH = y1 + p - y0;
    m_painter.fillRect(QRect(x0, y0, spanW, p), colour);
    m_painter.fillRect(QRect(x0, y1, spanW, p), colour);
    m_painter.fillRect(QRect(x0, y0, p, spanH), colour);
    m_painter.fillRect(QRect(x1, y0, p, spanH), colour);
}

void Canvas::line(int x1, int y1, int x2, int y2) {
    // Because the end point is left out, a line from a point to itself would cover no pixel, so it
    // is skipped.
    if (x1 == x2 && y1 == y2)
        return;
    m_painter.drawLine(x1, y1, x2, y2);
}

void Canvas::polygon(const QPoint* points, int count) {
    if (count > 0)
        m_painter.drawPolygon(points, count);
}

void Canvas::textOut(int x, int y, const QString& text) {
    // The width is measured only for non-empty text; empty text returns early in the overload
    // anyway.
    textOut(x, y, text, text.isEmpty() ? 0 : textWidth(text));
}

void Canvas::textOut(int x, int y, const QString& text, int width) {
    if (text.isEmpty())
        return;
    if (m_state.TextBackground != ColourNone)
        m_painter.fillRect(QRect(x, y, width, textHeight()), toQColor(m_state.TextBackground));
    // The text is drawn in the font colour at baseline y + ascent, so (x, y) is the cell's
    // top-left corner. The shape pen is then put back for later lines and outlines.
    const QPen pen = m_painter.pen();
    m_painter.setPen(toQColor(m_state.FontColor));
    m_painter.drawText(QPoint(x, y + m_metrics.ascent()), text);
    m_painter.setPen(pen);
}

void Canvas::setClip(const QRect& area) {
    // The clip never reaches past the picture, so copyFrom and shadePixel can index pixels inside
    // m_clip directly.
    m_clip = area & m_image.rect();
    m_painter.setClipRect(m_clip);
}

void Canvas::copyFrom(const QImage& source, const QRect& area) {
    const QRect clipped = area & m_clip & source.rect();
    if (clipped.isEmpty())
        return;
    // For mixed formats or a source that is not 32-bit, the painter converts the pixels. Source
    // composition replaces the pixels rather than blending the source's alpha over them.
    if (source.format() != m_image.format() || source.depth() != 32) {
        const auto mode = m_painter.compositionMode();
        m_painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_painter.drawImage(clipped.topLeft(), source, clipped);
        m_painter.setCompositionMode(mode);
        return;
    }
    // With equal 32-bit formats, each row of the area is copied as raw bytes, 4 per pixel, at the
    // same offsets in both pictures.
    const size_t bytes = size_t(clipped.width()) * 4;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        std::memcpy(m_image.scanLine(y) + clipped.left() * 4,
                    source.constScanLine(y) + clipped.left() * 4, bytes);
}

void Canvas::shadePixel(const QImage& source, int x, int y, double factor) {
    // m_clip lies inside the picture, so this check also keeps out negative and oversized
    // coordinates. The source bounds are checked separately.
    if (!m_clip.contains(x, y) || x >= source.width() || y >= source.height())
        return;
    const QRgb pixel = source.depth() == 32
                           ? reinterpret_cast<const QRgb*>(source.constScanLine(y))[x]
                           : source.pixel(x, y);
    // Each component is truncated, so for example 200 × 0.39 = 78.0 gives 78, and 255 × 0.9 =
    // 229.5 gives 229.
    const auto shade = [factor](int component) { return int(component * factor); };
    const QRgb shaded = qRgb(shade(qRed(pixel)), shade(qGreen(pixel)), shade(qBlue(pixel)));
    // With m_bits set, the pixel is written through the row stride, bypassing setPixel.
    if (m_bits)
        reinterpret_cast<QRgb*>(m_bits + y * m_stride)[x] = shaded;
    else
        m_image.setPixel(x, y, shaded);
}

QFont Canvas::fontFor(const QString& name, int pointSize) {
    QFont font(name);
    // Points at 96 dots per inch, rounded as the layout of the stored
    // documents assumes.
    font.setPixelSize(std::max(1, int((std::max(1, pointSize) * 96 + 36) / 72)));
    return font;
}

int Canvas::lineHeight(const QString& name, int pointSize) {
    // A font is built just to measure it, so callers without a canvas get the same line height a
    // canvas would use.
    return QFontMetrics(fontFor(name, pointSize)).height();
}
