#include "document/JpegCodec.h"

#include <climits>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <QPainter>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return; the default one prints and calls exit().  Ours jumps back to
// the setjmp of the function that called into the library.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void silent(j_common_ptr) {}

void installErrorManager(jpeg_common_struct* info, ErrorManager& err) {
    info->err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOut;
    err.pub.output_message = silent;
}

// A crafted progressive file can hold thousands of tiny scans that each
// cost a full pass over the image; real encoders write about ten.
constexpr int MaxScans = 500;

void limitScans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans)
        jumpOut(info);
}

// The compressed bytes go straight into a QByteArray that grows by
// doubling, and that is then handed out without a further copy.
struct ByteArrayDestination {
    jpeg_destination_mgr pub;
    QByteArray* bytes;
    qsizetype start; // what the array held before
    qsizetype initialSize;
};

void startDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<ByteArrayDestination*>(info->dest);
    dest->bytes->resize(dest->start + dest->initialSize);
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes->data() + dest->start);
    dest->pub.free_in_buffer = static_cast<size_t>(dest->initialSize);
}

boolean growDestination(j_compress_ptr info) {
    // libjpeg calls this with the whole buffer full.
    auto* dest = reinterpret_cast<ByteArrayDestination*>(info->dest);
    const qsizetype used = dest->bytes->size();
    dest->bytes->resize(2 * used);
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes->data() + used);
    dest->pub.free_in_buffer = static_cast<size_t>(used);
    return TRUE;
}

void finishDestination(j_compress_ptr info) {
    auto* dest = reinterpret_cast<ByteArrayDestination*>(info->dest);
    dest->bytes->resize(dest->bytes->size() - static_cast<qsizetype>(dest->pub.free_in_buffer));
}

// The byte order of Format_RGB32 and Format_ARGB32_Premultiplied in memory,
// as libjpeg-turbo names it; the fourth byte is ignored on compression and
// written as 0xFF on decompression.
constexpr J_COLOR_SPACE PixelLayout = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

constexpr int RowBatch = 16;

// JPEG keeps no transparency: a picture with some (a PNG opened in a tab)
// is laid on white, as it shows on a page, rather than on whatever colour
// its transparent pixels happen to hold.
QImage opaque(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

struct Encoder {
    jpeg_compress_struct info{};
    ErrorManager err{};
    ByteArrayDestination dest{};
    ~Encoder() { jpeg_destroy_compress(&info); }
};

// No object with a destructor may live in this function across a libjpeg
// call: a longjmp out of the library skips destructors.
bool compress(Encoder& e, const QImage& image, int quality, JpegCodec::Chroma chroma,
              QByteArray& out) {
    installErrorManager(reinterpret_cast<j_common_ptr>(&e.info), e.err);
    if (setjmp(e.err.jump))
        return false;
    jpeg_create_compress(&e.info);

    e.dest.bytes = &out;
    e.dest.start = out.size();
    // A text-heavy screenshot at quality 80 takes about a quarter byte a
    // pixel; starting there saves most of the regrowing.  (Pages of the
    // buffer that stay unwritten cost nothing.)
    e.dest.initialSize = qMax<qsizetype>(16384, qsizetype(image.width()) * image.height() / 4);
    e.dest.pub.init_destination = startDestination;
    e.dest.pub.empty_output_buffer = growDestination;
    e.dest.pub.term_destination = finishDestination;
    e.info.dest = &e.dest.pub;

    e.info.image_width = static_cast<JDIMENSION>(image.width());
    e.info.image_height = static_cast<JDIMENSION>(image.height());
    e.info.input_components = 4;
    e.info.in_color_space = PixelLayout;
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, quality, TRUE);
    // The accurate integer DCT: with libjpeg-turbo's SIMD code it is as fast
    // as the "fast" one, which loses detail at high qualities.  Huffman
    // tables stay the standard ones (optimising them costs a second pass
    // for a few per cent).
    e.info.dct_method = JDCT_ISLOW;
    e.info.optimize_coding = FALSE;
    if (chroma == JpegCodec::Chroma::Full) {
        for (int c = 0; c < e.info.num_components; ++c)
            e.info.comp_info[c].h_samp_factor = e.info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&e.info, TRUE);

    const uchar* const bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    JSAMPROW rows[RowBatch];
    while (e.info.next_scanline < e.info.image_height) {
        const JDIMENSION first = e.info.next_scanline;
        const JDIMENSION count = qMin<JDIMENSION>(RowBatch, e.info.image_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(bits + qsizetype(first + i) * stride);
        jpeg_write_scanlines(&e.info, rows, count);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

struct Decoder {
    jpeg_decompress_struct info{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    ~Decoder() { jpeg_destroy_decompress(&info); }
};

// Adobe's CMYK JPEGs hold the inks inverted: each byte is 255 minus the
// ink, so the colour is simply each of C, M, Y scaled by K.
void cmykToRgb32(uchar* row, JDIMENSION width) {
    auto* pixel = reinterpret_cast<QRgb*>(row);
    for (JDIMENSION x = 0; x < width; ++x, row += 4) {
        const int k = row[3];
        pixel[x] = qRgb(row[0] * k / 255, row[1] * k / 255, row[2] * k / 255);
    }
}

// As compress(): nothing with a destructor across a libjpeg call.
bool decompress(Decoder& d, QByteArrayView data, qint64 maxPixels, QSize atLeast, QImage& out) {
    installErrorManager(reinterpret_cast<j_common_ptr>(&d.info), d.err);
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.progress.progress_monitor = limitScans;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.info, TRUE);

    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : PixelLayout;
    if (qint64(d.info.image_width) * d.info.image_height > maxPixels)
        return false;
    if (atLeast.isValid()) {
        d.info.scale_num = 1;
        d.info.scale_denom = static_cast<unsigned>(JpegCodec::scaleDenominator(
            QSize(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height)),
            atLeast));
    }
    // What libjpeg may hold besides the output rows: the coefficients of a
    // progressive file, at most 2 bytes for each of 4 samples a pixel.
    d.info.mem->max_memory_to_use = static_cast<long>(qMin<qint64>(
        8 * qint64(d.info.image_width) * d.info.image_height + (qint64(1) << 24), LONG_MAX));
    jpeg_start_decompress(&d.info);

    out = QImage(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height),
                 QImage::Format_RGB32);
    if (out.isNull())
        return false;
    uchar* const bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    JSAMPROW rows[RowBatch];
    while (d.info.output_scanline < d.info.output_height) {
        const JDIMENSION first = d.info.output_scanline;
        const JDIMENSION count = qMin<JDIMENSION>(RowBatch, d.info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + qsizetype(first + i) * stride;
        const JDIMENSION done = jpeg_read_scanlines(&d.info, rows, count);
        if (done == 0)
            return false; // only a suspending data source stalls; never loop on one
        if (cmyk) {
            for (JDIMENSION i = 0; i < done; ++i)
                cmykToRgb32(rows[i], d.info.output_width);
        }
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

bool readHeader(Decoder& d, QByteArrayView data, QSize& out) {
    installErrorManager(reinterpret_cast<j_common_ptr>(&d.info), d.err);
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    out = QSize(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height));
    return true;
}

} // namespace

namespace JpegCodec {

QSize headerSize(QByteArrayView data) {
    if (data.isEmpty())
        return QSize();
    QSize size;
    Decoder decoder;
    if (!readHeader(decoder, data, size))
        return QSize();
    return size;
}

QByteArray encode(const QImage& image, int quality, Chroma chroma) {
    QByteArray out;
    if (!encodeAppend(image, quality, out, chroma))
        return QByteArray();
    out.squeeze();
    return out;
}

bool encodeAppend(const QImage& image, int quality, QByteArray& out, Chroma chroma) {
    if (image.isNull() || image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        return false;
    const QImage source = image.format() == QImage::Format_RGB32 ||
                                  image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : opaque(image);
    const qsizetype start = out.size();
    Encoder encoder;
    if (compress(encoder, source, qBound(1, quality, 100), chroma, out))
        return true;
    out.truncate(start);
    return false;
}

QImage decode(QByteArrayView data) {
    return decode(data, DefaultMaxPixels);
}

QImage decode(QByteArrayView data, qint64 maxPixels) {
    if (data.isEmpty())
        return QImage();
    QImage image;
    Decoder decoder;
    if (!decompress(decoder, data, maxPixels, QSize(), image))
        return QImage();
    return image;
}

int scaleDenominator(QSize full, QSize atLeast) {
    for (int denom = 8; denom > 1; denom /= 2) {
        // libjpeg rounds a scaled side up.
        const qint64 w = (qint64(full.width()) + denom - 1) / denom;
        const qint64 h = (qint64(full.height()) + denom - 1) / denom;
        if (w >= qMin(atLeast.width(), full.width()) && h >= qMin(atLeast.height(), full.height()))
            return denom;
    }
    return 1;
}

QImage decodeScaled(QByteArrayView data, QSize atLeast, qint64 maxPixels) {
    if (data.isEmpty())
        return QImage();
    QImage image;
    Decoder decoder;
    if (!decompress(decoder, data, maxPixels, atLeast.expandedTo(QSize(1, 1)), image))
        return QImage();
    return image;
}

} // namespace JpegCodec
