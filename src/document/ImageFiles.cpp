#include "document/ImageFiles.h"

#include "document/DocumentFile.h"
#include "document/JpegCodec.h"
#include "document/PictureDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { Document, TempDocument, Png, Jpeg, Bitmap, WebP, Other };

QString extensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

Kind kindOf(const QString& path) {
    const QString extension = extensionOf(path);
    if (extension == QLatin1String("pv"))
        return Kind::Document;
    if (extension == QLatin1String("pvt"))
        return Kind::TempDocument;
    if (extension == QLatin1String("png"))
        return Kind::Png;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return Kind::Jpeg;
    if (extension == QLatin1String("bmp"))
        return Kind::Bitmap;
    if (extension == QLatin1String("webp"))
        return Kind::WebP;
    return Kind::Other;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

QByteArray qtImageBytes(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

// JPEG and bitmaps keep no transparency: a picture that has some is laid
// on white, as it shows on a page, rather than on the black its
// transparent pixels hold.
QImage opaque(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QString tooLargeText(QSize claimed) {
    return QStringLiteral("The picture is too large: %1 x %2 pixels, more than "
                          "the %3 million pixels one picture may have")
        .arg(claimed.width())
        .arg(claimed.height())
        .arg(JpegCodec::DefaultMaxPixels / 1000000);
}

QString damagedText(const QByteArray& format) {
    return QStringLiteral("The %1 picture is damaged or cut short")
        .arg(PictureDecoder::displayName(format));
}

// Why bytes that are not one of the pictures read are refused: what they
// are, when that is known, never "damaged".
QString notReadText(const QByteArray& bytes, const QString& found) {
    if (bytes.isEmpty())
        return QStringLiteral("The file is empty");
    if (!found.isEmpty())
        return QStringLiteral("The file is %1, not a picture this program reads (%2)")
            .arg(found, PictureDecoder::readableList());
    return QStringLiteral("The file is not a picture this program knows: its format is unknown "
                          "(pictures are read as %1)")
        .arg(PictureDecoder::readableList());
}

QString systemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

namespace ImageFiles {

// The whole content of a regular file of at most MaxFileBytes.  A device, a
// pipe or a folder is refused before it is opened, and the open itself never
// waits (O_NONBLOCK), since a FIFO swapped in between would block the window.
std::optional<QByteArray> readRegularFile(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        setError(error, systemReason(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("Not a regular file"));
        return std::nullopt;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setError(error, systemReason(errno));
        return std::nullopt;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, QStringLiteral("Not a regular file"));
        return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("The file is too large (more than 1 GiB)");
    if (st.st_size > ImageFiles::MaxFileBytes) {
        setError(error, tooLarge);
        return std::nullopt;
    }
    // Read to the end rather than to the size seen: a file that grows
    // meanwhile is still bounded by the cap.
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, systemReason(errno));
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        if (bytes.size() + n > ImageFiles::MaxFileBytes) {
            setError(error, tooLarge);
            return std::nullopt;
        }
        bytes.append(chunk, n);
    }
}

// Writes `bytes` to a fresh file beside `path` and renames it into place
// only once every byte is written and on disk, so a full disk or a cut
// leaves the old file whole and no half-written one.  A new file is private
// (0600): it holds a picture of the user's screen; a replaced one keeps its
// mode.  Each step is checked,
// and a failure gives the system's reason ("No space left on device").
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    // A link is followed, as editors do: the file it names is replaced.
    QString target = path;
    if (const QFileInfo info(path); info.isSymLink() && !info.symLinkTarget().isEmpty())
        target = info.symLinkTarget();
    const QByteArray native = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(native.constData(), &old) == 0;

    // A short name of our own: the target's name plus a suffix could pass
    // the file system's limit for a name.
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(
            QStringLiteral("%1/.pictavo-save-%2")
                .arg(folder)
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setError(error, systemReason(errno));
        return false;
    }
    int failure = 0;
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0)
        failure = errno;
    for (qsizetype done = 0; !failure && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n >= 0)
            done += n;
        else if (errno != EINTR)
            failure = errno;
    }
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && ::rename(temporary.constData(), native.constData()) != 0)
        failure = errno;
    if (failure) {
        ::unlink(temporary.constData());
        setError(error, systemReason(failure));
        return false;
    }
    return true;
}

QString documentPathFor(const QString& path) {
    return kindOf(path) == Kind::TempDocument ? path.chopped(1) : path;
}

SaveResult saveImageFile(const QString& path, const TabPicture& picture, int jpegQuality,
                         QString* error) {
    const Kind kind = kindOf(path);
    const QImage& exported = withComments(picture);
    QByteArray bytes;
    switch (kind) {
    case Kind::Document:
    case Kind::TempDocument: {
        // The picture of a document is a screenshot's: full colour keeps
        // its coloured text as crisp as the capture was.
        const QByteArray jpeg =
            JpegCodec::encode(opaque(picture.work), jpegQuality, JpegCodec::Chroma::Full);
        if (!jpeg.isEmpty())
            bytes = DocumentFile::write(jpeg, picture.comments, picture.marks);
        break;
    }
    case Kind::Png:
        bytes = pngBytes(exported);
        break;
    case Kind::Jpeg:
        bytes = JpegCodec::encode(opaque(exported), jpegQuality);
        break;
    case Kind::Bitmap:
        bytes = qtImageBytes(opaque(exported), "bmp");
        break;
    case Kind::WebP:
        // Qt's WebP writer turns quality 100 into a lossless file.
        bytes = qtImageBytes(exported, "webp", qBound(1, jpegQuality, 100));
        break;
    case Kind::Other:
        return SaveResult::Unsupported;
    }
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("The image could not be encoded"));
        return SaveResult::WriteFailed;
    }
    return writeAtomically(documentPathFor(path), bytes, error) ? SaveResult::Ok
                                                                : SaveResult::WriteFailed;
}

std::optional<Loaded> loadImageFile(const QString& path, QString* error) {
    return loadImageFile(path, error, {});
}

std::optional<Loaded> loadImageFile(const QString& path, QString* error,
                                    const PictureAdmission& admit) {
    const std::optional<QByteArray> read = readRegularFile(path, error);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;

    Loaded loaded;
    const Kind kind = kindOf(path);
    std::optional<DocumentFile::Content> content;
    PictureDecoder::Probe probe;
    if (kind == Kind::Document || kind == Kind::TempDocument) {
        DocumentFile::Failure failure = DocumentFile::Failure::Damaged;
        content = DocumentFile::read(bytes, kind == Kind::Document, &failure);
        if (!content && failure == DocumentFile::Failure::Newer) {
            setError(error, QStringLiteral("The document is of version %1, written by a newer "
                                           "Pictavo; this one reads versions up to %2")
                                .arg(DocumentFile::claimedVersion(bytes))
                                .arg(DocumentFile::MarksVersion));
            return std::nullopt;
        }
        if (!content) {
            setError(error, QStringLiteral("Not a document, or damaged or cut short"));
            return std::nullopt;
        }
        probe.size = JpegCodec::headerSize(content->jpeg);
    } else {
        // A picture is known by its content, whatever its name says.
        probe = PictureDecoder::probe(bytes);
        if (probe.format.isEmpty() && probe.found.isEmpty()) {
            // One of our own documents under another name is opened as one.
            content = DocumentFile::read(bytes, true);
            if (content && content->jpeg.startsWith("\xFF\xD8\xFF"))
                probe.size = JpegCodec::headerSize(content->jpeg);
            else
                content.reset();
        }
        if (probe.format.isEmpty() && !content) {
            setError(error, notReadText(bytes, probe.found));
            return std::nullopt;
        }
        if (!content && !probe.size.isValid()) {
            // Nothing is decoded whose size is not known first.
            setError(error, damagedText(probe.format));
            return std::nullopt;
        }
    }

    // Refused by the size the header claims, before its memory is taken.
    // A document's unreadable header is left to the decoder, which fails.
    if (const QSize claimed = probe.size; claimed.isValid()) {
        if (qint64(claimed.width()) * claimed.height() > JpegCodec::DefaultMaxPixels) {
            setError(error, tooLargeText(claimed));
            return std::nullopt;
        }
        if (admit) {
            const QString refused = admit(
                claimed, content && !(content->records.isEmpty() && content->marks.isEmpty()));
            if (!refused.isEmpty()) {
                setError(error, refused);
                return std::nullopt;
            }
        }
    }

    if (content) {
        loaded.image = JpegCodec::decode(content->jpeg);
        loaded.comments = std::move(content->records);
        loaded.marks = std::move(content->marks);
        if (loaded.image.isNull()) {
            setError(error, QStringLiteral("The document's picture is damaged"));
            return std::nullopt;
        }
        return loaded;
    }
    loaded.image = PictureDecoder::decode(bytes, probe.format);
    if (loaded.image.isNull()) {
        setError(error, damagedText(probe.format));
        return std::nullopt;
    }
    return loaded;
}

QString displayNameOf(const QString& path) {
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (const char* extension :
         {".pv", ".pvt", ".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp", ".tif", ".tiff"}) {
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) {
            name.chop(qsizetype(std::strlen(extension)));
            break;
        }
    }
    return name;
}

QImage withComments(const TabPicture& picture) {
    return picture.display.isNull() ? picture.work : picture.display;
}

QByteArray pngBytes(const QImage& image) {
    return qtImageBytes(image, "png");
}

QByteArray picturePng(const TabPicture& picture) {
    return pngBytes(withComments(picture));
}

QByteArray captureDocument(const QImage& image) {
    // The JPEG goes straight in behind room for its length: a 4K capture
    // is megabytes, not worth copying once more.
    QByteArray bytes(4, '\0');
    if (!JpegCodec::encodeAppend(image, CaptureJpegQuality, bytes, JpegCodec::Chroma::Full))
        return QByteArray();
    qToLittleEndian<qint32>(qint32(bytes.size() - 4), bytes.data());
    bytes.append(4, '\0'); // no comments
    return bytes;
}

} // namespace ImageFiles
