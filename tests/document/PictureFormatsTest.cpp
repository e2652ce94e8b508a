#include "document/ImageFiles.h"

#include "document/JpegCodec.h"
#include "document/PictureTransfer.h"

#include "DocumentTestData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

// Pictures of other programs in and out: each made here, by Qt's writers
// or byte by byte, loaded through the same door as the Open dialog, and
// compared by pixels.

namespace {

using DocumentTestData::meanAbsoluteDifference;
using DocumentTestData::readFile;
using DocumentTestData::screenshotLike;
using DocumentTestData::writeFile;

QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// A picture with transparent, translucent and opaque pixels.
QImage withAlpha() {
    QImage image(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 6, y * 8, 200, x < 10 ? 0 : x < 20 ? 128 : 255));
    return image;
}

// 16 bits a channel, with values whose low byte differs from the high one.
QImage sixteenBit() {
    QImage image(24, 16, QImage::Format_RGBX64);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(x * 2700 + 77, y * 4000 + 33, 51234));
    return image;
}

// An animated GIF of two frames of 2 x 1 pixels: red and green, then blue
// and white.  Each frame's data is a clear code, two literal indices and
// the end code: 3 bits each, nothing for the decoder to build.
QByteArray twoFrameGif() {
    QByteArray gif("GIF89a");
    gif += QByteArray("\x02\x00\x01\x00\xF1\x00\x00", 7); // 2x1, 4 colours
    gif += QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    const auto frame = [&gif](int first, int second) {
        gif += QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 0.1 s
        gif += QByteArray("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00", 10);
        const unsigned bits = 4u | unsigned(first) << 3 | unsigned(second) << 6 | 5u << 9;
        gif += QByteArray("\x02\x02", 2); // minimum code size 2; 2 bytes of data
        gif += char(bits & 0xFF);
        gif += char(bits >> 8);
        gif += '\0';
    };
    frame(0, 1);
    frame(2, 3);
    gif += ';';
    return gif;
}

quint32 crc32(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of the signature and a correct header chunk claiming `w` x `h`
// pixels, and nothing more.
QByteArray pngHeaderClaiming(quint32 w, quint32 h) {
    QByteArray chunk("IHDR");
    chunk += QByteArray(8, '\0');
    qToBigEndian(w, chunk.data() + 4);
    qToBigEndian(h, chunk.data() + 8);
    chunk += QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png += QByteArray("\0\0\0\x0D", 4) + chunk + QByteArray(4, '\0');
    qToBigEndian(crc32(chunk), png.data() + png.size() - 4);
    return png;
}

QImage argbOf(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

class PictureFormats : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString written(const QString& name, const QByteArray& bytes) const {
        EXPECT_TRUE(writeFile(path(name), bytes));
        return path(name);
    }

private:
    QTemporaryDir m_folder;
};

struct FormatIn {
    const char* name;
    const char* file;
    std::function<QByteArray()> bytes;
    std::function<QImage()> expected; // the pixels the tab must show
    bool alpha;                       // kept as a transparent picture
    double tolerance;                 // mean difference; 0: exact
};

void PrintTo(const FormatIn& c, std::ostream* os) {
    *os << c.name;
}

class FormatsIn : public PictureFormats, public ::testing::WithParamInterface<FormatIn> {};

TEST_P(FormatsIn, DecodesThePixels) {
    const FormatIn& c = GetParam();
    QString why;
    const auto loaded =
        ImageFiles::loadImageFile(written(QLatin1String(c.file), c.bytes()), &why, {});
    ASSERT_TRUE(loaded) << why.toStdString();
    EXPECT_TRUE(loaded->comments.isEmpty());
    EXPECT_EQ(loaded->image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QImage expected = c.expected();
    ASSERT_EQ(loaded->image.size(), expected.size());
    // Transparent pixels have no colour to keep: compared premultiplied.
    const auto pixels = [&c](const QImage& image) {
        return image.convertToFormat(c.alpha ? QImage::Format_ARGB32_Premultiplied
                                             : QImage::Format_ARGB32);
    };
    if (c.tolerance == 0)
        EXPECT_EQ(pixels(loaded->image), pixels(expected));
    else
        EXPECT_LT(meanAbsoluteDifference(loaded->image, expected), c.tolerance);
}

QImage opaqueShot() {
    return screenshotLike(61, 37);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatsIn,
    ::testing::Values(
        FormatIn{"Png", "a.png", [] { return encoded(opaqueShot(), "png"); }, opaqueShot, false, 0},
        FormatIn{"PngWithAlpha", "a.png", [] { return encoded(withAlpha(), "png"); }, withAlpha,
                 true, 0},
        FormatIn{"PngWithOpaqueAlphaChannel", "a.png",
                 [] { return encoded(opaqueShot().convertToFormat(QImage::Format_ARGB32), "png"); },
                 opaqueShot, false, 0},
        FormatIn{"Png16Bit", "a.png", [] { return encoded(sixteenBit(), "png"); },
                 [] { return sixteenBit().convertToFormat(QImage::Format_RGB32); }, false, 0},
        FormatIn{"GifFirstFrame", "a.gif", twoFrameGif,
                 [] {
                     QImage first(2, 1, QImage::Format_RGB32);
                     first.setPixel(0, 0, qRgb(255, 0, 0));
                     first.setPixel(1, 0, qRgb(0, 255, 0));
                     return first;
                 },
                 false, 0},
        FormatIn{"Bmp", "a.bmp", [] { return encoded(opaqueShot(), "bmp"); }, opaqueShot, false, 0},
        FormatIn{"WebpLossless", "a.webp", [] { return encoded(opaqueShot(), "webp", 100); },
                 opaqueShot, false, 0},
        FormatIn{"WebpWithAlpha", "a.webp", [] { return encoded(withAlpha(), "webp", 100); },
                 withAlpha, true, 0},
        FormatIn{"Tiff", "a.tif", [] { return encoded(opaqueShot(), "tiff"); }, opaqueShot, false,
                 0},
        FormatIn{"Jpeg", "a.jpeg", [] { return JpegCodec::encode(opaqueShot(), 95); }, opaqueShot,
                 false, 8},
        // Known by their content, whatever the name says.
        FormatIn{"PngNamedJpg", "png.jpg", [] { return encoded(opaqueShot(), "png"); }, opaqueShot,
                 false, 0},
        FormatIn{"PngWithoutExtension", "shot", [] { return encoded(opaqueShot(), "png"); },
                 opaqueShot, false, 0},
        FormatIn{"DocumentNamedPng", "doc.png",
                 [] { return ImageFiles::captureDocument(opaqueShot()); }, opaqueShot, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* says;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class Refusals : public PictureFormats, public ::testing::WithParamInterface<Refusal> {};

// A file that is not a picture read here says what it is, or that it is
// unknown; only a picture of a format read here is ever "damaged".
TEST_P(Refusals, SayWhatTheFileIs) {
    const Refusal& c = GetParam();
    bool asked = false;
    QString why;
    EXPECT_FALSE(ImageFiles::loadImageFile(written(QStringLiteral("x.png"), c.bytes()), &why,
                                           [&asked](QSize, bool) {
                                               asked = true;
                                               return QString();
                                           }));
    EXPECT_TRUE(why.contains(QLatin1String(c.says))) << why.toStdString();
    EXPECT_FALSE(why.contains(QLatin1Char('\n')));
    const bool damaged = why.contains(QLatin1String("damaged"));
    EXPECT_EQ(damaged, QByteArrayView(c.name).startsWith("Damaged")) << why.toStdString();
    if (QByteArrayView(c.name).startsWith("Huge"))
        EXPECT_FALSE(asked) << "the cap comes before the memory is asked";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        Refusal{"DamagedPngCutShort",
                [] {
                    const QByteArray png = encoded(screenshotLike(200, 120), "png");
                    return png.left(png.size() / 2);
                },
                "The PNG picture is damaged or cut short"},
        Refusal{"DamagedGifWithoutItsFrames", [] { return twoFrameGif().left(40); }, "GIF"},
        Refusal{"HugePngHeader", [] { return pngHeaderClaiming(60000, 60000); },
                "too large: 60000 x 60000"},
        Refusal{"HugeBmpHeader",
                [] {
                    QByteArray bmp = encoded(QImage(4, 4, QImage::Format_RGB32), "bmp");
                    qToLittleEndian<qint32>(40000, bmp.data() + 18);
                    qToLittleEndian<qint32>(40000, bmp.data() + 22);
                    return bmp;
                },
                "too large: 40000 x 40000"},
        Refusal{"Pdf", [] { return QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj"); },
                "a PDF document"},
        Refusal{"Svg",
                [] {
                    return QByteArray("<?xml version=\"1.0\"?>\n<svg "
                                      "xmlns=\"http://www.w3.org/2000/svg\"/>");
                },
                "an SVG drawing"},
        Refusal{"Heif",
                [] {
                    return QByteArray("\0\0\0\x18"
                                      "ftypheic\0\0\0\0",
                                      16);
                },
                "a HEIF picture"},
        Refusal{"Ico", [] { return encoded(QImage(16, 16, QImage::Format_ARGB32), "ico"); },
                "an ICO picture"},
        Refusal{"Text", [] { return QByteArray("just some words, no picture at all\n"); },
                "its format is unknown"},
        Refusal{"Empty", [] { return QByteArray(); }, "The file is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit on what all open pictures take is asked with the size the
// header claims, before the picture is decoded.
TEST_F(PictureFormats, MemoryLimitIsAskedWithTheClaimedSize) {
    QSize asked;
    QString why;
    EXPECT_FALSE(ImageFiles::loadImageFile(
        written(QStringLiteral("x.webp"), encoded(opaqueShot(), "webp", 100)), &why,
        [&asked](QSize size, bool) {
            asked = size;
            return QStringLiteral("too large for what is open");
        }));
    EXPECT_EQ(asked, opaqueShot().size());
    EXPECT_EQ(why, QStringLiteral("too large for what is open"));
}

struct FormatOut {
    const char* file;
    bool keepsAlpha;
    double tolerance; // mean difference of the opaque picture; 0: exact
};

// Exports hold the comments; PNG keeps every pixel and the transparency,
// the lossy formats come close, and what cannot hold transparency lays
// the picture on white.
TEST_F(PictureFormats, ExportsReadBackByPixels) {
    const QImage shot = opaqueShot();
    QImage shown = shot;
    shown.setPixel(5, 5, qRgb(255, 0, 255)); // a comment's pixel
    const FormatOut cases[] = {
        {"out.png", true, 0}, {"out.bmp", false, 0}, {"out.jpg", false, 8}, {"out.webp", true, 8}};
    for (const FormatOut& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QLatin1String(c.file));
        ASSERT_EQ(ImageFiles::saveImageFile(file, {shot, shown, {}}, 90),
                  ImageFiles::SaveResult::Ok);
        const auto back = ImageFiles::loadImageFile(file);
        ASSERT_TRUE(back);
        if (c.tolerance == 0)
            EXPECT_EQ(argbOf(back->image), argbOf(shown));
        else
            EXPECT_LT(meanAbsoluteDifference(back->image, shown), c.tolerance);

        ASSERT_EQ(ImageFiles::saveImageFile(file, {withAlpha(), {}, {}}, 100),
                  ImageFiles::SaveResult::Ok);
        const auto clear = ImageFiles::loadImageFile(file);
        ASSERT_TRUE(clear);
        const QRgb transparent = clear->image.pixel(2, 2);
        if (c.keepsAlpha) {
            EXPECT_EQ(qAlpha(transparent), 0);
            EXPECT_EQ(clear->image.pixel(30, 2), withAlpha().pixel(30, 2)) << "opaque kept";
        } else {
            EXPECT_GE(qGray(transparent), 250) << "laid on white";
        }
    }
    EXPECT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("out.gif")), {shot, shown, {}}, 90),
              ImageFiles::SaveResult::Unsupported);
}

// A document's picture, a capture's and a later save's, keeps every
// pixel's colour; exported JPEG files stay as small as most are.
TEST_F(PictureFormats, DocumentsAreFullColourAndJpegExportsHalved) {
    // The sampling factors of the three components in the frame header.
    const auto samplings = [](const QByteArray& jpeg) {
        const qsizetype sof = DocumentTestData::jpegSegment(jpeg, 0xC0);
        QByteArray factors;
        for (int c = 0; sof >= 0 && c < 3; ++c)
            factors += jpeg.at(sof + 11 + 3 * c);
        return factors;
    };
    const QByteArray full("\x11\x11\x11");
    const auto jpegOf = [](const QByteArray& document) {
        return document.mid(4, qFromLittleEndian<qint32>(document.constData()));
    };
    const QImage shot = opaqueShot();
    EXPECT_EQ(samplings(jpegOf(ImageFiles::captureDocument(shot))), full);
    ASSERT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("d.pv")), {shot, shot, {}}, 80),
              ImageFiles::SaveResult::Ok);
    EXPECT_EQ(samplings(jpegOf(readFile(path(QStringLiteral("d.pv"))))), full);
    ASSERT_EQ(ImageFiles::saveImageFile(path(QStringLiteral("e.jpg")), {shot, shot, {}}, 80),
              ImageFiles::SaveResult::Ok);
    EXPECT_EQ(samplings(readFile(path(QStringLiteral("e.jpg")))), QByteArray("\x22\x11\x11"));
}

// What Copy and a drag carry: the whole picture with its comments as PNG,
// and the same PNG as a file for programs that take files.
TEST_F(PictureFormats, TransferCarriesTheWholeAnnotatedPictureAsPng) {
    const QImage work = screenshotLike(1200, 580);
    QImage shown = work;
    shown.fill(qRgb(10, 200, 30)); // stands for the painted comments
    const QString file = path(QStringLiteral("Shot.png"));
    const std::unique_ptr<QMimeData> data(PictureTransfer::mimeData({work, shown, {}}, file));
    ASSERT_TRUE(data);
    const QImage copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(argbOf(copied), argbOf(shown));
    ASSERT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_EQ(readFile(file), data->data(QStringLiteral("image/png")));
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + QUrl::fromLocalFile(file).toEncoded());

    const std::unique_ptr<QMimeData> alone(
        PictureTransfer::mimeData({work, {}, {}}, path(QStringLiteral("missing/x.png"))));
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->hasUrls()) << "no file, no list";
    EXPECT_EQ(argbOf(QImage::fromData(alone->data(QStringLiteral("image/png")), "PNG")),
              argbOf(work));
}

} // namespace
