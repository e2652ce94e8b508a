#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// JPEG in memory through libjpeg(-turbo).  Pixels go to and from the
// library straight out of and into the QImage's own buffer (Format_RGB32
// is a layout libjpeg-turbo reads and writes itself), so a 4K screenshot
// is never copied or converted on the way.
namespace JpegCodec {

// Images larger than this many pixels are refused when decoding: a few
// bytes of a damaged or hostile file can claim 65500 x 65500 pixels.  The
// default admits 16384 x 8192 (512 MiB of pixels).
constexpr qint64 DefaultMaxPixels = qint64(1) << 27;

// How the colour of a JPEG is sampled.  Halved (4:2:0) is what most files
// use and the smallest; Full (4:4:4) keeps every pixel's colour, so thin
// coloured text on a screenshot stays crisp, for some 20-40% more bytes.
enum class Chroma { Halved, Full };

// A baseline JFIF file, YCbCr; quality is clamped to 1..100.  Empty for a
// null image or one too large for JPEG.  Format_RGB32 and
// Format_ARGB32_Premultiplied are read as they are, alpha ignored; a
// picture in another format with an alpha channel is laid on white first.
QByteArray encode(const QImage& image, int quality, Chroma chroma = Chroma::Halved);
// The same JPEG appended to `out`, whose spare capacity is left as it is
// (for a caller that adds more); false and `out` unchanged on failure.
bool encodeAppend(const QImage& image, int quality, QByteArray& out,
                  Chroma chroma = Chroma::Halved);

// A Format_RGB32 image, or a null image for anything that is not a JPEG
// this library reads (including grey, RGB and CMYK files).  Never aborts
// and never prints: libjpeg's errors end the decoding, its warnings (a
// file cut short in the picture data, say) are let pass, the way image
// viewers show what there is.
QImage decode(QByteArrayView data);
// The picture size the header claims, read without decoding a pixel; an
// invalid size when the data has no readable header.  Lets a caller refuse
// a picture by its size before its memory is taken.
QSize headerSize(QByteArrayView data);
QImage decode(QByteArrayView data, qint64 maxPixels);

// A thumbnail: the picture decoded at the smallest of libjpeg's DCT scales
// (1/8, 1/4, 1/2 or full) that still gives at least `atLeast` (in each
// direction the picture has that many pixels), so a 3840 x 2160 capture
// shown 200 pixels wide takes 480 x 270 pixels of memory, not 33 MB, and
// most of the inverse DCT is skipped.  The full size is refused against
// maxPixels from the header alone, before any pixel memory is taken.
QImage decodeScaled(QByteArrayView data, QSize atLeast, qint64 maxPixels = DefaultMaxPixels);
// The denominator decodeScaled() uses for a picture of `full` pixels.
int scaleDenominator(QSize full, QSize atLeast);

} // namespace JpegCodec
