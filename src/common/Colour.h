#pragma once

#include <QColor>
#include <QtGlobal>

// A colour as the documents and the settings store keep it: 0x00BBGGRR,
// red in the low byte.
using Colour = quint32;
constexpr Colour ColourNone = 0x1FFFFFFF; // "none": no fill

// The colour to paint with.  Values with the high byte 0x80 name one of the
// desktop's system colours (by the index in the low byte) and are resolved
// to the classic light scheme; any other high byte is ignored.  "None" has
// no paint colour and gives an invalid QColor.
QColor toQColor(Colour colour);
// The stored form of a paint colour.
Colour fromQColor(const QColor& colour);
