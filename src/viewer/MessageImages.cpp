#include "viewer/MessageImages.h"

#include "document/JpegCodec.h"

#include <QFile>
#include <QFileInfo>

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

} // namespace

QImage ViewerImage::fullImage() const {
    if (!data.isEmpty())
        return decodeFull(data);
    return decodeFull(readCapped(file, ZipReader::Limits().maxEntryBytes));
}

MessageImages::MessageImages(ZipReader::Limits limits, QSize thumbnail)
    : m_limits(limits)
    , m_thumbnail(thumbnail)
    , m_remaining(limits.maxTotalBytes) {}

bool MessageImages::isArchiveName(const QString& fileName) {
    const QString tail = fileName.right(4).toUpper();
    return tail == QLatin1String(".ZIP") || tail == QLatin1String(".EXE");
}

ViewerImage MessageImages::thumbnailOf(const QByteArray& data) const {
    ViewerImage image;
    image.size = JpegCodec::headerSize(data);
    if (!image.size.isValid() ||
        qint64(image.size.width()) * image.size.height() > JpegCodec::DefaultMaxPixels)
        return image;
    image.thumbnail = JpegCodec::decodeScaled(data, m_thumbnail);
    return image;
}

MessageImages::Result MessageImages::add(const MailAttachment& attachment) {
    Result result;
    if (!attachment.isTemp())
        return result;
    if (!isArchiveName(attachment.fileName)) {
        ViewerImage image = thumbnailOf(readCapped(attachment.storedPath, m_limits.maxEntryBytes));
        if (image.thumbnail.width() < 1 || image.thumbnail.height() < 1)
            return result;
        image.name = QFileInfo(attachment.fileName).fileName();
        image.file = attachment.storedPath;
        result.images << image;
        return result;
    }
    const ZipReader::Report report =
        ZipReader::read(attachment.storedPath, m_limits, m_remaining, [&](ZipReader::Entry& entry) {
            ViewerImage image = thumbnailOf(entry.data);
            if (image.thumbnail.width() < 1 || image.thumbnail.height() < 1)
                return;
            image.name = entry.name;
            image.data = std::move(entry.data);
            image.fromArchive = true;
            result.images << image;
        });
    if (!report.opened)
        result.error =
            QStringLiteral("%1: %2").arg(QFileInfo(attachment.fileName).fileName(), report.error);
    result.notes = report.notes;
    return result;
}
