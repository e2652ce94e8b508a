#include "document/PictureTransfer.h"

#include <QMimeData>
#include <QUrl>

QMimeData* PictureTransfer::mimeData(const ImageFiles::TabPicture& picture,
                                     const QString& pngFile) {
    const QByteArray png = ImageFiles::picturePng(picture);
    if (png.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Set as PNG bytes, not as a QImage: Qt would otherwise encode the
    // picture anew for every program that asks.
    data->setData(QStringLiteral("image/png"), png);
    if (!pngFile.isEmpty() && ImageFiles::writeAtomically(pngFile, png, nullptr)) {
        const QUrl url = QUrl::fromLocalFile(pngFile);
        data->setUrls({url});
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    }
    return data;
}
