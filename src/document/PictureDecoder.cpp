#include "document/PictureDecoder.h"

#include "document/JpegCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <climits>

namespace {

const QList<QByteArray> Readable = {"png", "jpeg", "bmp", "gif", "webp", "tiff"};

// Qt's readers take a limit in MiB: every picture the pixel cap admits, at
// the 8 bytes a pixel of a 16-bit picture takes while it is decoded.
constexpr int AllocationLimitMiB = int(JpegCodec::DefaultMaxPixels * 8 / (1 << 20)) + 64;

bool startsWith(const QByteArray& bytes, QByteArrayView magic, qsizetype at = 0) {
    return bytes.size() >= at + magic.size() &&
           QByteArrayView(bytes).sliced(at, magic.size()) == magic;
}

// Files that people take for pictures, or that end up with a picture's
// name, which Qt reads not at all or which we choose not to open.
QString nonPicture(const QByteArray& bytes) {
    if (startsWith(bytes, "%PDF"))
        return QStringLiteral("a PDF document");
    if (startsWith(bytes, "ftyp", 4)) {
        const QByteArray brand = bytes.mid(8, 4);
        if (brand == "avif" || brand == "avis")
            return QStringLiteral("an AVIF picture");
        if (brand.startsWith("hei") || brand.startsWith("hev") || brand == "mif1" ||
            brand == "msf1")
            return QStringLiteral("a HEIF picture");
        return QStringLiteral("an MP4 or QuickTime video");
    }
    if (startsWith(bytes, "\xFF\x0A") || startsWith(bytes, QByteArrayView("\0\0\0\x0CJXL ", 8)))
        return QStringLiteral("a JPEG XL picture");
    if (startsWith(bytes, "8BPS"))
        return QStringLiteral("a Photoshop document");
    if (startsWith(bytes, "PK\x03\x04"))
        return QStringLiteral("a Zip archive");
    if (startsWith(bytes, "\x1F\x8B"))
        return QStringLiteral("a gzip archive");
    const QByteArray head = bytes.left(512).trimmed().toLower();
    if (head.startsWith("<svg") || (head.startsWith("<?xml") && head.contains("<svg")))
        return QStringLiteral("an SVG drawing");
    return QString();
}

QImage opaqueOrArgb(QImage image) {
    if (image.isNull())
        return image;
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    image.convertTo(QImage::Format_ARGB32);
    // Many tools write an alpha channel that is opaque everywhere: such a
    // picture is held, painted and written as the opaque one it is.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return image;
        }
    }
    image.convertTo(QImage::Format_RGB32);
    return image;
}

// The size in the headers of PNG and BMP files, read here: Qt's PNG reader
// wants every chunk up to the pixel data first, and its BMP reader calls a
// header beyond 16384 x 16384 unreadable, where the user is better told
// that the picture is too large.
QSize headerSize(const QByteArray& bytes, const QByteArray& format) {
    const auto side = [](qint64 v) { return int(qBound(qint64(0), v, qint64(INT_MAX))); };
    if (format == "png" && bytes.size() >= 24 && startsWith(bytes, "IHDR", 12))
        return QSize(side(qFromBigEndian<quint32>(bytes.constData() + 16)),
                     side(qFromBigEndian<quint32>(bytes.constData() + 20)));
    // BITMAPINFOHEADER and its successors; a negative height is a picture
    // stored top down.
    if (format == "bmp" && bytes.size() >= 26 &&
        qFromLittleEndian<quint32>(bytes.constData() + 14) >= 40)
        return QSize(side(qFromLittleEndian<qint32>(bytes.constData() + 18)),
                     side(qAbs(qint64(qFromLittleEndian<qint32>(bytes.constData() + 22)))));
    return QSize();
}

} // namespace

namespace PictureDecoder {

Probe probe(const QByteArray& bytes) {
    Probe probe;
    if (startsWith(bytes, "\xFF\xD8\xFF")) {
        probe.format = "jpeg";
        probe.size = JpegCodec::headerSize(bytes);
        return probe;
    }
    if (const QString other = nonPicture(bytes); !other.isEmpty()) {
        probe.found = other;
        return probe;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return probe;
    if (Readable.contains(format)) {
        probe.format = format;
        probe.size = headerSize(bytes, format);
        if (!probe.size.isValid())
            probe.size = reader.size();
    } else {
        const QByteArray name = format.toUpper();
        probe.found =
            QStringLiteral("%1 %2 picture")
                .arg(QLatin1String(QByteArrayView("AEFHILMNORSX").contains(name[0]) ? "an" : "a"),
                     QString::fromLatin1(name));
    }
    return probe;
}

QImage decode(const QByteArray& bytes, const QByteArray& format) {
    if (format == "jpeg")
        return JpegCodec::decode(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(AllocationLimitMiB);
    // Colour profiles are not applied: a screenshot's pixels are what the
    // screen showed, and exports give them back unchanged.
    return opaqueOrArgb(reader.read());
}

QString displayName(const QByteArray& format) {
    if (format == "webp")
        return QStringLiteral("WebP");
    return QString::fromLatin1(format.toUpper());
}

QString readableList() {
    return QStringLiteral("PNG, JPEG, BMP, GIF, WebP and TIFF");
}

} // namespace PictureDecoder
