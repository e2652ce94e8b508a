#pragma once

#include "mail/MailMessage.h"
#include "viewer/ZipReader.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

// One picture a message carries: a stored JPEG attachment, or a JPEG inside
// a Zip or self-extracting attachment.  Only a thumbnail at the size the
// viewer shows it is kept; the full picture is decoded when someone asks
// for it, from the file or by reading its entry from the archive again, so
// neither its pixels nor its compressed bytes stay in memory meanwhile.
struct ViewerImage {
    QString name;      // the file's name part, or the entry's name
    QString file;      // the image file, or the archive that holds it
    qint64 entry = -1; // the entry in the archive
    QSize size;        // the full picture's size
    QImage thumbnail;  // null when the memory budget left it to its name
    bool fromArchive = false;

    QImage fullImage() const;
};

// Collects the pictures of a message's attachments, one attachment at a
// time, within the message's unpacking allowance and one memory budget for
// the thumbnails' pixels.
class MessageImages {
public:
    // Decoded pixels the thumbnails of one message may take: what they keep
    // and, for the picture being decoded, what the decoding needs on top.
    // 256 MB shows about 2,800 thumbnails of 4:3 captures at the width the
    // viewer opens with, yet keeps a hostile archive of thousands of huge
    // pictures from taking the machine's memory.
    static constexpr qint64 DefaultBudget = qint64(256) << 20;
    // The width of the thumbnail column when the viewer opens at its first
    // size.
    static constexpr int DefaultThumbnailWidth = 176;
    // A picture taller than this many times its width is shown squeezed,
    // so a 1 x 100000 pixel picture cannot ask for a thumbnail of 17 million.
    static constexpr int MaxThumbnailAspect = 32;

    explicit MessageImages(ZipReader::Limits limits = {},
                           int thumbnailWidth = DefaultThumbnailWidth,
                           qint64 budget = DefaultBudget);

    struct Result {
        QList<ViewerImage> images; // when add() is given no sink
        QStringList notes;         // what was left out of an archive, and why
        QString error;             // the archive could not be read
    };
    using Sink = std::function<void(ViewerImage&&)>;
    // Linked attachments give nothing; stored ones whose name ends in
    // ".zip" or ".exe" (any case) are unpacked, others decoded as a JPEG.
    // A file that is no JPEG gives nothing, silently.  Each picture goes to
    // `sink` as soon as it is made (to the result without one).  A stop
    // request ends the reading between two pieces or pictures.
    Result add(const MailAttachment& attachment, const Sink& sink = {}, std::stop_token stop = {});

    // The pixels the thumbnails kept so far take.
    qint64 used() const { return m_used; }
    // Some picture was left to its name for want of budget.
    bool budgetRanOut() const { return m_leftToNames; }

    // The size a picture of `full` pixels is kept at as a thumbnail `width`
    // pixels wide: never larger than the picture.
    static QSize thumbnailSize(QSize full, int width);
    static bool isArchiveName(const QString& fileName);

private:
    // An invalid size in the result means no picture to show.
    ViewerImage thumbnailOf(const QByteArray& data, QStringList& notes);

    ZipReader::Limits m_limits;
    int m_width;
    qint64 m_budget;
    qint64 m_used = 0;
    bool m_ranOut = false;      // every later picture goes by its name
    bool m_leftToNames = false; // some picture went by its name
    qint64 m_remaining;
};
