#include "document/ImageFiles.h"

#include "document/DocumentFile.h"
#include "document/JpegCodec.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

enum class Kind { Document, TempDocument, Jpeg, Bitmap, Other };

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
    if (extension == QLatin1String("jpg"))
        return Kind::Jpeg;
    if (extension == QLatin1String("bmp"))
        return Kind::Bitmap;
    return Kind::Other;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

QByteArray bitmapBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return QByteArray();
    return bytes;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    file.write(bytes);
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

} // namespace

namespace ImageFiles {

QString documentPathFor(const QString& path) {
    return kindOf(path) == Kind::TempDocument ? path.chopped(1) : path;
}

SaveResult saveImageFile(const QString& path, const TabPicture& picture, int jpegQuality,
                         QString* error) {
    const Kind kind = kindOf(path);
    const QImage& exported = picture.display.isNull() ? picture.work : picture.display;
    QByteArray bytes;
    switch (kind) {
    case Kind::Document:
    case Kind::TempDocument: {
        const QByteArray jpeg = JpegCodec::encode(picture.work, jpegQuality);
        if (!jpeg.isEmpty())
            bytes = DocumentFile::write(jpeg, picture.comments);
        break;
    }
    case Kind::Jpeg:
        bytes = JpegCodec::encode(exported, jpegQuality);
        break;
    case Kind::Bitmap:
        bytes = bitmapBytes(exported);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return std::nullopt;
    }

    Loaded loaded;
    const Kind kind = kindOf(path);
    if (kind == Kind::Document || kind == Kind::TempDocument) {
        std::optional<DocumentFile::Content> content =
            DocumentFile::read(bytes, kind == Kind::Document);
        if (!content) {
            setError(error, QStringLiteral("Not a document, or damaged or cut short"));
            return std::nullopt;
        }
        loaded.image = JpegCodec::decode(content->jpeg);
        loaded.comments = std::move(content->records);
    } else if (kind == Kind::Jpeg) {
        loaded.image = JpegCodec::decode(bytes);
    } else {
        // Nothing here shows transparency and JPEG cannot keep it: a
        // bitmap's alpha is dropped and its colours are kept as they are.
        loaded.image = QImage::fromData(bytes, "BMP");
        loaded.image.convertTo(QImage::Format_RGB32);
    }
    if (loaded.image.isNull()) {
        setError(error,
                 QStringLiteral("The image is damaged or not in a format this program reads"));
        return std::nullopt;
    }
    return loaded;
}

QString DisplayNameOf(const QString& path) {
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (const QLatin1String extension : {QLatin1String(".pv"), QLatin1String(".pvt"),
                                          QLatin1String(".jpg"), QLatin1String(".bmp")}) {
        if (name.endsWith(extension, Qt::CaseInsensitive)) {
            name.chop(extension.size());
            break;
        }
    }
    return name;
}

QByteArray captureDocument(const QImage& image) {
    // The JPEG goes straight in behind room for its length: a 4K capture
    // is megabytes, not worth copying once more.
    QByteArray bytes(4, '\0');
    if (!JpegCodec::encodeAppend(image, CaptureJpegQuality, bytes))
        return QByteArray();
    qToLittleEndian<qint32>(qint32(bytes.size() - 4), bytes.data());
    bytes.append(4, '\0'); // no comments
    return bytes;
}

} // namespace ImageFiles
