#pragma once

#include "common/Colour.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

// The pen, brush and font a picture is drawn with.  It outlives a Canvas:
// a tab keeps the state of its display picture between paintings, and the
// mouse handling reads the current pen width from it.
struct DrawState {
    Colour PenColor = 0x000000;
    int PenWidth = 1;
    Colour BrushColor = 0xFFFFFF; // ColourNone: shapes are not filled
    QString FontName;
    int FontSize = 10; // points, at 96 dots per inch
    Colour FontColor = 0x000000;
    Colour TextBackground = ColourNone; // ColourNone: text on a clear background
    bool operator==(const DrawState&) const = default;
};

// Draws on a 32-bit picture with the pixel rules the comment layout is
// written in:
// - rectangle(l, t, r, b) fills columns l..r-1 and rows t..b-1 and outlines
//   them with the pen; the outline is centred on the border pixels, a pen of
//   width p reaching p/2 pixels outwards and (p-1)/2 inwards;
// - line(x1, y1, x2, y2) covers the start point but not the end point;
// - polygon() fills the polygon and outlines it through its corners;
// - textOut(x, y) puts the top-left corner of the text cell at (x, y) and
//   fills the cell with the text background unless that is "none";
// - font sizes are points at 96 dots per inch whatever the screen says.
// Anything outside the picture is clipped.  No shape is antialiased.
class Canvas {
public:
    Canvas(QImage& image, DrawState& state);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QImage& image() { return m_image; }
    DrawState& state() { return m_state; }
    // For shapes the pixel rules above do not cover (the marks); the clip
    // applies, the pen and brush are the caller's to restore.
    QPainter& painter() { return m_painter; }

    void setPen(Colour colour, int width);
    void setBrush(Colour colour);
    void setFont(const QString& name, int pointSize, Colour colour);
    void setTextBackground(Colour colour);

    void rectangle(int left, int top, int right, int bottom);
    void line(int x1, int y1, int x2, int y2);
    void polygon(const QPoint* points, int count);
    void textOut(int x, int y, const QString& text);
    // The same with the text's width already measured.
    void textOut(int x, int y, const QString& text, int width);

    // Width and height of a text cell in the current font; the height of
    // "x" is the line height.
    int textWidth(const QString& text) const { return m_metrics.horizontalAdvance(text); }
    int textHeight() const { return m_metrics.height(); }

    // Limits all drawing, copying and shading to `area` of the picture.
    void setClip(const QRect& area);
    const QRect& clip() const { return m_clip; }

    // Copies `area` of `source` (same size as the picture) to the same place.
    void copyFrom(const QImage& source, const QRect& area);
    // Writes the pixel (x, y) of `source` darkened by `factor` (each of red,
    // green and blue multiplied and truncated).  Reading from the picture
    // without comments means a pixel never darkens twice.
    void shadePixel(const QImage& source, int x, int y, double factor);

    // The font of a face name and a point size, sized at 96 dots per inch.
    static QFont fontFor(const QString& name, int pointSize);
    // The line height of a font ("x" measured in it).
    static int lineHeight(const QString& name, int pointSize);

private:
    void applyPen();
    void applyBrush();
    void applyFont();

    QImage& m_image;
    DrawState& m_state;
    QPainter m_painter;
    QFont m_font;
    QFontMetrics m_metrics;
    QRect m_clip;            // where drawing may go: the picture, or less
    uchar* m_bits = nullptr; // the picture's pixels, for shading
    qsizetype m_stride = 0;
};
