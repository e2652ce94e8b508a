#include "app/CaptureOutput.h"

#include "document/ImageFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

bool writeCaptureOutput(const QString& path, const QImage& picture, int jpegQuality, QString* why) {
    if (QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
        // Documents, JPEG and bitmaps have their writer; PNG is written
        // here alone, as nothing else in the program saves one.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture)) {
            if (why)
                *why = writer.errorString();
            return false;
        }
        return ImageFiles::writeAtomically(path, bytes, why);
    }
    QString error;
    switch (ImageFiles::saveImageFile(path, {picture, picture, {}}, jpegQuality, &error)) {
    case ImageFiles::SaveResult::Ok:
        return true;
    case ImageFiles::SaveResult::Unsupported:
        error = QStringLiteral("Unsupported File Format!");
        break;
    case ImageFiles::SaveResult::WriteFailed:
        break;
    }
    if (why)
        *why = error;
    return false;
}
