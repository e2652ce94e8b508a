/*
 * Copies pixel rows one 32-bit word at a time and forces each pixel's top byte to 0xFF; separate
 * strides let either buffer have padding past `width`.
 */
#include "platform/PixelRows.h"

void copyRowsOpaque(const uchar* source, qsizetype sourceStride, uchar* target,
                    qsizetype targetStride, int width, int rows) {
    for (int y = 0; y < rows; ++y) {
        const auto* __restrict in = reinterpret_cast<const quint32*>(source + y * sourceStride);
        auto* __restrict out = reinterpret_cast<quint32*>(target + y * targetStride);
        for (int x = 0; x < width; ++x)
            out[x] = in[x] | 0xff000000u;
    }
}
