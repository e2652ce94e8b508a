#pragma once

#include <QtGlobal>

// Copies `rows` rows of `width` 32-bit pixels 0x??RRGGBB (X11's BGRX in
// memory on a little-endian machine) into QImage::Format_RGB32 rows,
// setting alpha to 0xFF as that format requires.  Strides are in bytes.
void copyRowsOpaque(const uchar* source, qsizetype sourceStride, uchar* target,
                    qsizetype targetStride, int width, int rows);
