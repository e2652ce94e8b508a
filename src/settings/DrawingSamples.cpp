/*
 * Renders preview pictures of size Area for the settings pages through Canvas. text draws a sample
 * text centred on its background, background gives a plain panel, and line draws a line with an
 * arrowhead over a given background. text also reports where the text was drawn and whether it had
 * to be moved to the edge because it did not fit.
 */
#include "settings/DrawingSamples.h"

#include "document/Canvas.h"

#include <array>

namespace DrawingSamples {

namespace {

constexpr int LineMargin = 12;
constexpr int HeadLength = 15;
constexpr int HeadHalfWidth = 15;

} // namespace

TextSample text(const TextLook& look, const QColor& panel) {
    TextSample sample;
    sample.picture = QImage(Area, QImage::Format_RGB32);
    const QColor ground = toQColor(look.background);
    // A background that toQColor cannot turn into a valid colour falls back to the panel's colour.
    sample.picture.fill(ground.isValid() ? ground : panel);

    DrawState state;
    state.FontName = look.fontName;
    state.FontSize = look.fontSize;
    state.FontColor = look.fontColour;
    state.TextBackground = ColourNone; // the whole area already has it
    Canvas canvas(sample.picture, state);
    // The division truncates toward zero: a text one pixel wider than the
    // area still counts as fitting.
    int left = (Area.width() - canvas.textWidth(SampleText)) / 2;
    int top = (Area.height() - canvas.textHeight()) / 2;
    // Example: a text 10 px wider than the area gives left -5; it is drawn from 0, marked
    // tooLarge, and its right part is cut off.
    if (left < 0) {
        left = 0;
        sample.tooLarge = true;
    }
    if (top < 0) {
        top = 0;
        sample.tooLarge = true;
    }
    sample.origin = QPoint(left, top);
    canvas.textOut(left, top, SampleText);
    return sample;
}

QImage background(const QColor& panel) {
    QImage ground(Area, QImage::Format_RGB32);
    ground.fill(panel);
    return ground;
}

QImage line(const QImage& ground, Colour lineColour, Colour brush, int penWidth) {
    // The background copied into the sample: painting detaches the pixels.
    QImage picture = ground.convertToFormat(QImage::Format_RGB32);
    DrawState state;
    Canvas canvas(picture, state);
    canvas.setPen(lineColour, penWidth);
    canvas.setBrush(brush);

    const int w = picture.width();
    // h is the vertical middle. The line runs from 12 px inside the left edge to 12 px inside the
    // right edge.
    const int h = picture.height() / 2;
    canvas.line(LineMargin, h, w - LineMargin, h);
    // The tip sits on the line's end, and the back corners lie 15 px behind it, 15 px above and
    // below. For a 200 by 60 picture the points are (188,30), (173,15) and (173,45).
    const std::array<QPoint, 3> head = {QPoint(w - LineMargin, h),
                                        QPoint(w - LineMargin - HeadLength, h - HeadHalfWidth),
                                        QPoint(w - LineMargin - HeadLength, h + HeadHalfWidth)};
    canvas.polygon(head.data(), int(head.size()));
    return picture;
}

} // namespace DrawingSamples
