#pragma once

#include "document/JpegCodec.h"
#include "packaging/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>

// Pictures and archives as sending makes them, for the viewer's tests.
namespace ViewerFiles {

// A JPEG of the given size whose colour tells it apart.
inline QByteArray jpeg(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::black);
    return JpegCodec::encode(image, 80);
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Writes JPEGs named `names` into `folder`; their paths.
inline QStringList jpegs(const QString& folder, const QStringList& names, int width = 64,
                         int height = 48) {
    QDir().mkpath(folder);
    QStringList paths;
    QRgb colour = 0xff2040c0;
    for (const QString& name : names) {
        paths << writeFile(folder + QLatin1Char('/') + name, jpeg(width, height, colour));
        colour += 0x00302010;
    }
    return paths;
}

} // namespace ViewerFiles
