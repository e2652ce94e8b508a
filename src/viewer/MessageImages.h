#pragma once

#include "mail/MailMessage.h"
#include "viewer/ZipReader.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// One picture a message carries: a stored JPEG attachment, or a JPEG inside
// a Zip or self-extracting attachment.  Only a scaled-down thumbnail is
// decoded up front; the full picture is decoded when someone asks for it,
// from the file or from the entry's compressed bytes.
struct ViewerImage {
    QString name;    // the file's name part, or the entry's name
    QString file;    // the image file, for a stored attachment
    QByteArray data; // the compressed entry, for an archive's image
    QSize size;      // the full picture's size
    QImage thumbnail;
    bool fromArchive = false;

    QImage fullImage() const;
};

// Collects the pictures of a message's attachments, one attachment at a
// time, within the message's unpacking allowance.
class MessageImages {
public:
    // Wide enough for a thumbnail on a large screen; a 3840 pixel capture
    // decodes at 1/8, a 1920 pixel one at 1/4.
    static constexpr QSize ThumbnailSize{480, 1};

    explicit MessageImages(ZipReader::Limits limits = {}, QSize thumbnail = ThumbnailSize);

    struct Result {
        QList<ViewerImage> images;
        QStringList notes; // what was left out of an archive, and why
        QString error;     // the archive could not be read
    };
    // Linked attachments give nothing; stored ones whose name ends in
    // ".zip" or ".exe" (any case) are unpacked, others decoded as a JPEG.
    // A file that is no JPEG gives nothing, silently.
    Result add(const MailAttachment& attachment);

    static bool isArchiveName(const QString& fileName);

private:
    ViewerImage thumbnailOf(const QByteArray& data) const;

    ZipReader::Limits m_limits;
    QSize m_thumbnail;
    qint64 m_remaining;
};
