#pragma once

#include <cstdint>

// The picture pv-testwindow shows, so a test can tell every pixel of a
// capture: four flat quadrants (flat so that a JPEG copy stays close too)
// whose colours differ in every channel, which shows swapped channels and
// any offset at the quadrant edges, and a child "button" of a colour of its
// own.  Colours are 0xRRGGBB.
namespace TestPattern {

inline constexpr std::uint32_t TopLeft = 0xd03020;
inline constexpr std::uint32_t TopRight = 0x20b040;
inline constexpr std::uint32_t BottomLeft = 0x3050e0;
inline constexpr std::uint32_t BottomRight = 0xe0c010;
inline constexpr std::uint32_t Button = 0x8020a0;

// The colour at (x, y) inside a window of the given size, child not counted.
inline constexpr std::uint32_t pixel(int x, int y, int width, int height) {
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    return bottom ? (right ? BottomRight : BottomLeft) : (right ? TopRight : TopLeft);
}

} // namespace TestPattern
