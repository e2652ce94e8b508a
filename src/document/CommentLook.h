#pragma once

#include "common/Colour.h"

#include <QString>

// The look of a comment: its fonts, colours, pen, bevel and shadow.  New
// comments take it from the drawing preferences; the properties of a
// comment edit one.
struct CommentLook {
    enum class Bevel { Outer = 0, Inner = 1 };

    Colour lineColour = 0x000000;
    Colour fontColour = 0x000000;
    Colour fontBackgroundColour = 0xFFFFFF;
    QString fontName;
    int fontSize = 10;
    int penWidth = 1; // in pixels, 1 to 10
    Bevel bevel = Bevel::Outer;
    bool shadow = true;
    Colour titleFontColour = 0x000000;
    QString titleFontName;
    int titleFontSize = 10;
    Colour titleColour = 0x83FFFF;

    bool operator==(const CommentLook&) const = default;
};
