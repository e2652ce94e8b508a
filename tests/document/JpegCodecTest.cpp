/*
 * Tests JpegCodec's encode and decode. Round trips must stay within an error bound per quality,
 * out-of-range qualities are clamped, every tested pixel format encodes, and impossible sizes give
 * an empty file. Colour order must match plain libjpeg in both directions, and grey and CMYK files
 * must read as RGB32. Damaged or false data must decode to a null image, a truncated file must
 * keep its decoded top rows, and a pixel limit refuses large pictures. Helpers build files with
 * libjpeg directly and patch header fields to fake sizes.
 */
#include "document/JpegCodec.h"

#include "DocumentTestData.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdio> // before jpeglib.h, which uses FILE
#include <cstdlib>

#include <jpeglib.h>

namespace {

using DocumentTestData::meanAbsoluteDifference;
using DocumentTestData::screenshotLike;

TEST(JpegCodec, DecodesCloseToWhatWasEncoded) {
    const QImage original = screenshotLike();
    // Text on flat ground is the worst case for JPEG: libjpeg-turbo gives
    // about 0.85 at 99 and 3.4 at 80.
    for (const auto& [quality, limit] : {std::pair{99, 1.5}, std::pair{80, 5.0}}) {
        const QByteArray jpeg = JpegCodec::encode(original, quality);
        ASSERT_FALSE(jpeg.isEmpty()) << quality;
        const QImage decoded = JpegCodec::decode(jpeg);
        ASSERT_EQ(decoded.size(), original.size()) << quality;
        EXPECT_EQ(decoded.format(), QImage::Format_RGB32);
        EXPECT_LT(meanAbsoluteDifference(decoded, original), limit) << quality;
    }
}

TEST(JpegCodec, ClampsTheQuality) {
    const QImage image = screenshotLike(64, 48);
    // Qualities outside 1 to 100 must produce the same bytes as the nearest end, and 50 must
    // differ from 100, which shows the quality reaches the encoder at all.
    EXPECT_EQ(JpegCodec::encode(image, -5), JpegCodec::encode(image, 1));
    EXPECT_EQ(JpegCodec::encode(image, 1000), JpegCodec::encode(image, 100));
    EXPECT_NE(JpegCodec::encode(image, 50), JpegCodec::encode(image, 100));
}

TEST(JpegCodec, EncodesAnyPixelFormat) {
    const QImage original = screenshotLike(64, 48);
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
          QImage::Format_RGB16, QImage::Format_Indexed8}) {
        // Each decoded result is compared with its converted source rather than the original, so
        // colour lost by the conversion itself, such as RGB16's fewer bits, does not count against
        // the codec.
        const QImage source = original.convertToFormat(format);
        const QImage decoded = JpegCodec::decode(JpegCodec::encode(source, 95));
        EXPECT_LT(meanAbsoluteDifference(decoded, source), 4.0) << format;
    }
}

TEST(JpegCodec, RefusesImagesJpegCannotHold) {
    EXPECT_TRUE(JpegCodec::encode(QImage(), 80).isEmpty());
    // 65501 is one more than 65500, libjpeg's largest side, so the result must be empty.
    EXPECT_TRUE(JpegCodec::encode(QImage(65501, 1, QImage::Format_RGB32), 80).isEmpty());
}

// A one-colour file made by plain libjpeg from pixels in the given colour
// space.
QByteArray foreignJpeg(J_COLOR_SPACE space, const QByteArray& pixel) {
    // The structs are zeroed, and the standard error manager is attached before
    // jpeg_create_compress; with that manager, any libjpeg error ends the whole test program.
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and fills in its size when compression finishes; the
    // caller frees it afterwards.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 24;
    info.image_height = 17;
    // The component count comes from the pixel's byte count: 3 for RGB, 1 for grey, 4 for CMYK.
    info.input_components = static_cast<int>(pixel.size());
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row of the pixel repeated 24 times is reused for every one of the 17 scanlines.
    QByteArray row = pixel.repeated(info.image_width);
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    // The bytes are copied into the QByteArray before libjpeg's buffer is released with std::free.
    const QByteArray jpeg(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

// Plain libjpeg, RGB out: what any other program would see in our files.
QImage referenceDecode(const QByteArray& jpeg) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Asking for JCS_RGB makes libjpeg convert whatever the file holds, and RGB888 stores three
    // bytes per pixel in that same order, so each scanline is decoded straight into the image.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

// Encoding and decoding with red and blue swapped would still round-trip
// to the same picture; only other programs' readers and writers show it.
TEST(JpegCodec, ColoursMeanTheSameToOtherPrograms) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0x30, 0x10));
    // This half checks our encoder with another reader, the next half our decoder with another
    // writer; a red and blue swap in either would fail the comparison.
    const QImage seen = referenceDecode(JpegCodec::encode(image, 95));
    ASSERT_EQ(seen.size(), image.size());
    EXPECT_LT(meanAbsoluteDifference(seen, image), 2.0);

    const QImage red = JpegCodec::decode(foreignJpeg(JCS_RGB, QByteArray("\xE0\x30\x10", 3)));
    ASSERT_EQ(red.size(), QSize(24, 17));
    const QColor colour = red.pixelColor(12, 8);
    EXPECT_NEAR(colour.red(), 0xE0, 2);
    EXPECT_NEAR(colour.green(), 0x30, 2);
    EXPECT_NEAR(colour.blue(), 0x10, 2);
}

TEST(JpegCodec, ReadsGreyAndCmykFiles) {
    const QImage grey = JpegCodec::decode(foreignJpeg(JCS_GRAYSCALE, QByteArray(1, 77)));
    ASSERT_EQ(grey.size(), QSize(24, 17));
    EXPECT_EQ(grey.format(), QImage::Format_RGB32);
    // (23, 16) is the last pixel of the 24 by 17 file.
    EXPECT_EQ(grey.pixel(23, 16), qRgb(77, 77, 77));

    // Adobe's inverted inks: no cyan, half magenta, full yellow, no black.
    const QImage cmyk = JpegCodec::decode(foreignJpeg(JCS_CMYK, QByteArray("\xFF\x80\x00\xFF", 4)));
    ASSERT_EQ(cmyk.size(), QSize(24, 17));
    const QColor colour = cmyk.pixelColor(12, 8);
    EXPECT_NEAR(colour.red(), 255, 2);
    EXPECT_NEAR(colour.green(), 128, 2);
    EXPECT_NEAR(colour.blue(), 0, 2);
}

// A small file to damage, made without text so it can be built before
// the application object exists.
QByteArray smallJpeg() {
    // Channel values stay within 0 to 255: x * 6 reaches 234, y * 8 reaches 232 and (x ^ y) * 4 at
    // most 252.
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x ^ y) * 4));
    }
    return JpegCodec::encode(image, 90);
}

QByteArray withSize(QByteArray jpeg, int width, int height) {
    // Offsets count from the first byte of the SOF0 marker: two marker bytes, two length bytes and
    // one precision byte, then height and width as big-endian 16-bit values.
    const qsizetype sof = DocumentTestData::jpegSegment(jpeg, 0xC0);
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width);
    return jpeg;
}

struct GarbageCase {
    const char* name;
    QByteArray data;
};

void PrintTo(const GarbageCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegCodecGarbage : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(JpegCodecGarbage, DecodesToANullImage) {
    EXPECT_TRUE(JpegCodec::decode(GetParam().data).isNull());
}

QByteArray randomBytes() {
    // A fixed seed gives the same 4096 bytes on every run, after four bytes that start the way a
    // JPEG file does.
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    QRandomGenerator random(7);
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>(random.bounded(256)));
    return bytes;
}

// CutBeforeTheScan keeps every byte before the start-of-scan segment, so the header is whole but
// no pixel data follows; ZeroWidth and ClaimsFourGigapixels change only the size in an otherwise
// valid file.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegCodecGarbage,
    ::testing::Values(GarbageCase{"Empty", QByteArray()}, GarbageCase{"Text", "not a picture"},
                      GarbageCase{"StartMarkerOnly", QByteArray("\xFF\xD8", 2)},
                      GarbageCase{"StartAndEndOnly", QByteArray("\xFF\xD8\xFF\xD9", 4)},
                      GarbageCase{"PngSignature", QByteArray("\x89PNG\r\n\x1A\n", 8)},
                      GarbageCase{"RandomAfterHeader", randomBytes()},
                      GarbageCase{
                          "CutBeforeTheScan",
                          smallJpeg().left(DocumentTestData::jpegSegment(smallJpeg(), 0xDA))},
                      GarbageCase{"ZeroWidth", withSize(smallJpeg(), 0, 30)},
                      GarbageCase{"ClaimsFourGigapixels", withSize(smallJpeg(), 65500, 65500)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegCodec, ShowsWhatThereIsOfAFileCutShortInThePicture) {
    const QByteArray jpeg = JpegCodec::encode(screenshotLike(), 90);
    const QImage whole = JpegCodec::decode(jpeg);
    // Only the first 60 percent of the bytes: decode must still return the full size, and the top
    // 32 rows must equal those of the whole file.
    const QImage cut = JpegCodec::decode(jpeg.left(jpeg.size() * 6 / 10));
    ASSERT_EQ(cut.size(), whole.size());
    EXPECT_EQ(cut.copy(0, 0, whole.width(), 32), whole.copy(0, 0, whole.width(), 32));
}

TEST(JpegCodec, RefusesImagesAboveThePixelLimit) {
    const QByteArray jpeg = smallJpeg(); // 40 x 30
    // The second argument is a pixel count a picture may equal but not exceed: 1199 refuses the
    // 1200-pixel file and 1200 accepts it.
    EXPECT_TRUE(JpegCodec::decode(jpeg, 40 * 30 - 1).isNull());
    EXPECT_EQ(JpegCodec::decode(jpeg, 40 * 30).size(), QSize(40, 30));
    // The patched header claims 12,000,000 pixels, above the 10,000,000 limit.
    EXPECT_TRUE(JpegCodec::decode(withSize(jpeg, 4000, 3000), 10'000'000).isNull());
}

} // namespace
