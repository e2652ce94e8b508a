#pragma once

#include "common/Colour.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// The preview pictures of the "Drawing" page: what a comment's body and
// header text and its arrow look like with the chosen preferences.
namespace DrawingSamples {

// The drawn area inside each 151 x 84 preview panel.
constexpr QSize Area(143, 76);
inline const QString SampleText = QStringLiteral("Sample Text");

struct TextLook {
    QString fontName;
    int fontSize = 10;
    Colour fontColour = 0x000000;
    Colour background = ColourNone; // none: the panel shows through
};

struct TextSample {
    QImage picture;
    QPoint origin;         // top-left corner of the text
    bool tooLarge = false; // the text does not fit the area
};

// "Sample Text" centred on the area; text wider or taller than the area is
// put at its left or top edge and reported as too large.
TextSample text(const TextLook& look, const QColor& panel);

// A plain picture of the area in the panel's colour, the ground the line
// sample is drawn on.
QImage background(const QColor& panel);

// A horizontal arrow across `ground`: the line, and at its right end a
// triangle outlined with the line's pen and filled with `brush` (not at all
// when that is none).
QImage line(const QImage& ground, Colour lineColour, Colour brush, int penWidth);

} // namespace DrawingSamples
