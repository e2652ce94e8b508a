#include "common/Colour.h"

#include <array>

namespace {

// The system colours by index, as the classic light desktop scheme has them
// (0x00BBGGRR).  Documents written on other desktops may carry such values.
constexpr std::array<Colour, 31> SystemColours = {
    0xC8D0D4, // scroll bar
    0xA56E3A, // desktop
    0x6A240A, // active caption
    0x808080, // inactive caption
    0xC8D0D4, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC8D0D4, // active border
    0xC8D0D4, // inactive border
    0x808080, // application workspace
    0x6A240A, // highlight
    0xFFFFFF, // highlighted text
    0xC8D0D4, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xC8D0D4, // inactive caption text
    0xFFFFFF, // button highlight
    0x404040, // 3D dark shadow
    0xC8D0D4, // 3D light
    0x000000, // info text
    0xE1FFFF, // info background
    0xB5B5B5, // (unused slot)
    0x800000, // hot light
    0xF0CAA6, // gradient active caption
    0xC0C0C0, // gradient inactive caption
    0x6A240A, // menu highlight
    0xC8D0D4, // menu bar
};

} // namespace

QColor toQColor(Colour colour) {
    if (colour == ColourNone)
        return {};
    if ((colour >> 24) == 0x80) {
        const quint32 index = colour & 0xFF;
        colour = index < SystemColours.size() ? SystemColours[index] : 0;
    }
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

Colour fromQColor(const QColor& colour) {
    if (!colour.isValid())
        return ColourNone;
    return Colour(colour.red()) | Colour(colour.green()) << 8 | Colour(colour.blue()) << 16;
}
