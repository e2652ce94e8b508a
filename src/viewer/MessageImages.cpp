#include "viewer/MessageImages.h"

#include "document/JpegCodec.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Images are refused by the size their header claims before any pixel
// memory is taken.
QImage decodeFull(const QByteArray& data) {
    return JpegCodec::decode(data, JpegCodec::DefaultMaxPixels);
}

// The whole file, when it fits under the cap of one picture.
QByteArray readCapped(const QString& path, qint64 cap) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > cap)
        return QByteArray();
    return file.read(cap);
}

// Whether libjpeg must hold the coefficients of the whole picture while
// decoding it, scaled or not: a progressive file, or one whose first scan
// does not carry every component.  A header that cannot be walked counts
// as such, the costly case.
bool needsWholeImageBuffer(QByteArrayView d) {
    const auto at = [&d](qsizetype i) { return int(uchar(d[i])); };
    if (d.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return true;
    bool progressive = false;
    int frameComponents = -1;
    qsizetype i = 2;
    while (i + 4 < d.size()) {
        if (at(i) != 0xFF)
            return true;
        const int marker = at(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            i += 2;
            continue;
        }
        const int length = (at(i + 2) << 8) | at(i + 3);
        if (length < 2)
            return true;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && i + 9 < d.size()) {
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            frameComponents = at(i + 9);
        } else if (marker == 0xDA) {
            return progressive || frameComponents < 0 || at(i + 4) < frameComponents;
        }
        i += 2 + length;
    }
    return true;
}

// What decoding a thumbnail of `shown` from a picture of `full` takes at
// its height: the picture at libjpeg's scale, the coefficients when the
// whole picture must be held (at most 2 bytes for each of 4 samples a
// pixel, as the decoder allows), and the thumbnail itself.
qint64 decodingCost(QByteArrayView data, QSize full, QSize shown) {
    const int denom = JpegCodec::scaleDenominator(full, shown);
    const qint64 scaled = 4 * ((qint64(full.width()) + denom - 1) / denom) *
                          ((qint64(full.height()) + denom - 1) / denom);
    const qint64 coefficients =
        needsWholeImageBuffer(data) ? 8 * qint64(full.width()) * full.height() : 0;
    return scaled + coefficients + 4 * qint64(shown.width()) * shown.height();
}

} // namespace

QImage ViewerImage::fullImage() const {
    const ZipReader::Limits caps;
    if (fromArchive)
        return decodeFull(ZipReader::readEntry(file, entry, caps, nullptr));
    return decodeFull(readCapped(file, caps.maxEntryBytes));
}

MessageImages::MessageImages(ZipReader::Limits limits, int thumbnailWidth, qint64 budget)
    : m_limits(limits)
    , m_width(qMax(thumbnailWidth, 1))
    , m_budget(budget)
    , m_remaining(limits.maxTotalBytes) {}

bool MessageImages::isArchiveName(const QString& fileName) {
    const QString tail = fileName.right(4).toUpper();
    return tail == QLatin1String(".ZIP") || tail == QLatin1String(".EXE");
}

QSize MessageImages::thumbnailSize(QSize full, int width) {
    if (full.width() < 1 || full.height() < 1)
        return QSize();
    if (full.width() <= width)
        return full.boundedTo(QSize(full.width(), full.width() * MaxThumbnailAspect));
    const qint64 height = std::llround(double(width) * full.height() / full.width());
    return QSize(width, int(qBound<qint64>(1, height, qint64(width) * MaxThumbnailAspect)));
}

ViewerImage MessageImages::thumbnailOf(const QByteArray& data, QStringList& notes) {
    ViewerImage image;
    image.size = JpegCodec::headerSize(data);
    if (!image.size.isValid() || image.size.isEmpty() ||
        qint64(image.size.width()) * image.size.height() > JpegCodec::DefaultMaxPixels) {
        image.size = QSize();
        return image;
    }
    const QSize shown = thumbnailSize(image.size, m_width);
    const qint64 cost = decodingCost(data, image.size, shown);
    // A picture that alone needs more than the whole budget is left to its
    // name; once the kept thumbnails leave no room, every later one is.
    if (m_ranOut || cost > m_budget - m_used) {
        m_ranOut = m_ranOut || cost <= m_budget;
        if (!m_leftToNames)
            notes << QStringLiteral("Thumbnails past %1 of memory are not shown; those pictures "
                                    "are listed by name.")
                         .arg(ZipReader::megabytes(m_budget));
        m_leftToNames = true;
        return image;
    }
    QImage decoded = JpegCodec::decodeScaled(data, shown);
    if (decoded.isNull()) {
        image.size = QSize();
        return image;
    }
    image.thumbnail = decoded.size() == shown
                          ? std::move(decoded)
                          : decoded.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_used += image.thumbnail.sizeInBytes();
    return image;
}

MessageImages::Result MessageImages::add(const MailAttachment& attachment, const Sink& sink,
                                         std::stop_token stop) {
    Result result;
    const auto give = [&](ViewerImage&& image) {
        if (sink)
            sink(std::move(image));
        else
            result.images << std::move(image);
    };
    if (!attachment.isTemp() || stop.stop_requested())
        return result;
    if (!isArchiveName(attachment.fileName)) {
        ViewerImage image =
            thumbnailOf(readCapped(attachment.storedPath, m_limits.maxEntryBytes), result.notes);
        if (!image.size.isValid())
            return result;
        image.name = QFileInfo(attachment.fileName).fileName();
        image.file = attachment.storedPath;
        give(std::move(image));
        return result;
    }
    const ZipReader::Report report = ZipReader::read(
        attachment.storedPath, m_limits, m_remaining,
        [&](ZipReader::Entry& entry) {
            if (stop.stop_requested())
                return;
            ViewerImage image = thumbnailOf(entry.data, result.notes);
            if (!image.size.isValid())
                return;
            image.name = entry.name;
            image.file = attachment.storedPath;
            image.entry = entry.index;
            image.fromArchive = true;
            give(std::move(image));
        },
        stop);
    if (!report.opened)
        result.error =
            QStringLiteral("%1: %2").arg(QFileInfo(attachment.fileName).fileName(), report.error);
    result.notes << report.notes;
    return result;
}
