#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures other than our own documents: what a file holds, found from its
// first bytes whatever its name says, the size its header claims, and the
// decoding.  JPEG goes through JpegCodec; PNG, BMP, GIF, WebP and TIFF
// through Qt's image readers.
namespace PictureDecoder {

struct Probe {
    // "png", "jpeg", "bmp", "gif", "webp" or "tiff" for a picture this
    // program reads; empty otherwise.
    QByteArray format;
    // What the file is when it is not one of those ("an ICO picture", "a PDF
    // document"); empty when it is unknown.
    QString found;
    // The size the header claims; invalid when the header cannot be read.
    QSize size;
};

// Reads only the header: no pixel is decoded.
Probe probe(const QByteArray& bytes);

// The picture in the format probe() found: Format_RGB32, or Format_ARGB32
// (not premultiplied, so translucent pixels keep their exact colour) when
// some pixel is not fully opaque; a GIF gives its first frame.  A null image when the data is
// damaged or cut short.
QImage decode(const QByteArray& bytes, const QByteArray& format);

// "PNG", "JPEG", "BMP", "GIF", "WebP", "TIFF".
QString displayName(const QByteArray& format);

// The formats read, for messages: "PNG, JPEG, BMP, GIF, WebP and TIFF".
QString readableList();

} // namespace PictureDecoder
