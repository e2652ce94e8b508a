/*
 * Saves one picture through ImageFiles and maps its three results to true, or to false with a
 * reason. An unsupported format gets a fixed text, and a failed write gets the saver's own error.
 */
#include "app/CaptureOutput.h"

#include "document/ImageFiles.h"

bool writeCaptureOutput(const QString& path, const QImage& picture, int jpegQuality, QString* why) {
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
