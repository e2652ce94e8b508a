/*
 * Tests where the overlay's aids go: the size read-out with the square magnifier stacked below it,
 * offset from the pointer and flipped to the other side where they would run past the bounds, plus
 * the magnified area and the size text.
 */
#include "capture/OverlayAids.h"

#include <gtest/gtest.h>

namespace {

using namespace OverlayAids;

constexpr int Side = MagnifiedPixels * Zoom + 2 * Border;

TEST(OverlayAidsTest, AidsSitBesideThePointerAndFlipAtTheDesktopsEdges) {
    const QRect desktop(0, 0, 1000, 800);
    const QSize readout(80, 20);
    // The read-out, Spacing and the magnifier form one block that is placed as a whole; in the
    // cases the magnifier sits 24 below the read-out, its 20 height plus Spacing.
    const int block = Side + readout.height() + Spacing;
    const struct {
        const char* name;
        QPoint pointer;
        QSize readout;
        QRect bounds;
        QPoint readoutAt, magnifierAt;
    } cases[] = {
        {"below right", {100, 100}, readout, desktop, {116, 116}, {116, 140}},
        {"near the right edge",
         {950, 100},
         readout,
         desktop,
         {950 - 16 - Side, 116},
         {950 - 16 - Side, 140}},
        {"near the bottom",
         {100, 750},
         readout,
         desktop,
         {116, 750 - 16 - block},
         {116, 750 - 16 - block + 24}},
        {"before a drag: no read-out", {100, 100}, {}, desktop, {}, {116, 116}},
        {"a desktop smaller than the aids", {50, 50}, readout, {0, 0, 100, 100}, {0, 0}, {0, 24}},
        {"a monitor left of the primary",
         {-900, 10},
         readout,
         {-1280, 0, 2000, 800},
         {-884, 26},
         {-884, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = place(c.pointer, c.readout, c.bounds);
        EXPECT_EQ(p.magnifier, QRect(c.magnifierAt, QSize(Side, Side)));
        if (c.readout.isEmpty())
            EXPECT_TRUE(p.readout.isEmpty());
        else
            EXPECT_EQ(p.readout, QRect(c.readoutAt, c.readout));
        // Where the bounds are more than twice the magnifier wide, the aids must clear the
        // pointer; a smaller desktop clamps them to its top-left.
        EXPECT_FALSE(p.magnifier.contains(c.pointer) && c.bounds.width() > 2 * Side)
            << "never under the pointer where there is room";
    }
}

TEST(OverlayAidsTest, TheMagnifierCentresOnThePointersPixel) {
    // The area is centred on the pointer: 15 pixels from 10 - 7 = 3 to 17, so the pointer's pixel
    // is the middle one.
    EXPECT_EQ(magnifiedArea(QPoint(10, 20)), QRect(3, 13, 15, 15));
    EXPECT_EQ(sizeText(QSize(400, 300)), QStringLiteral("400 \u00d7 300"));
}

} // namespace
