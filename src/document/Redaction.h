#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// Hiding a part of a picture for good: every block of the area becomes the
// mean colour of its pixels.  A mean keeps nothing of the detail a blur
// would leave for a deblurring filter to sharpen back.
namespace Redaction {

// The smallest block: larger than the strokes and gaps of ordinary screen
// text, so no letter shape survives.
constexpr int MinBlock = 12;
constexpr int MaxBlock = 64;

// The block size for an area: a quarter of its shorter side, between
// MinBlock and MaxBlock.  An area drawn round large text is tall, so large
// fonts get large blocks.
int blockSize(QSize area);

// Replaces each block of `area` (limited to the picture) by its mean; the
// blocks lie on a grid of `block` pixels through `gridOrigin` and are cut
// at the edge of the area.  A picture without 32 bits a pixel is converted
// to one first.
void pixelate(QImage& picture, const QRect& area, QPoint gridOrigin, int block);

} // namespace Redaction
