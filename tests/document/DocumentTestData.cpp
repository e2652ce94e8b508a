/*
 * Helpers shared by the document tests: a little-endian byte builder for laying out files by hand,
 * a synthetic screenshot picture, a per-channel image difference, a record with every field
 * filled, and a walker over JPEG header segments. Bytes methods return the builder so calls chain,
 * and the result converts to a QByteArray. jpegMarkers and jpegSegment both drive the same segment
 * walk and differ only in when their callback tells it to stop. PrintTo lets GoogleTest show a
 * CommentRecord field by field when a comparison fails.
 */
#include "DocumentTestData.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

#include <cstdlib>

namespace DocumentTestData {

// Converting to little-endian first makes the written bytes the same on any host; each call
// appends exactly four bytes.
Bytes& Bytes::i32(qint32 value) {
    const qint32 le = qToLittleEndian(value);
    m_bytes.append(reinterpret_cast<const char*>(&le), sizeof le);
    return *this;
}

Bytes& Bytes::ints(std::initializer_list<qint32> values) {
    for (const qint32 value : values)
        i32(value);
    return *this;
}

Bytes& Bytes::raw(const QByteArray& bytes) {
    m_bytes.append(bytes);
    return *this;
}

// Length prefix then the bytes, with no terminator: str("ab") appends 02 00 00 00 followed by 'a'
// and 'b', six bytes in all.
Bytes& Bytes::str(const QByteArray& bytes) {
    i32(static_cast<qint32>(bytes.size()));
    return raw(bytes);
}

QImage screenshotLike(int width, int height) {
    // Every coordinate below is derived from width and height, so any size at least large enough
    // for the fixed margins draws the same layout.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&image);
    p.fillRect(0, 0, width, 24, QColor(0x2B, 0x57, 0x9A));
    p.setPen(Qt::white);
    p.drawText(QRect(6, 0, width - 12, 24), Qt::AlignVCenter,
               QStringLiteral("Report.txt - Editor"));
    p.fillRect(8, 32, width - 16, height - 72, Qt::white);
    p.setPen(QColor(0x20, 0x20, 0x20));
    // Text rows every 14 pixels while above height - 44; at the default height 201 that gives rows
    // at 48, 62, … 146, eight lines, each labelled with its own y.
    for (int y = 48; y < height - 44; y += 14)
        p.drawText(14, y,
                   QStringLiteral("Line %1: the quick brown fox jumps over 13 lazy dogs").arg(y));
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    // One less than the filled panel in each direction because a one-pixel pen outlines width + 1
    // by height + 1 pixels, so the frame lands on the panel's edge.
    p.drawRect(8, 32, width - 17, height - 73);
    p.fillRect(width - 90, height - 34, 80, 26, QColor(0x00, 0x78, 0xD7));
    p.setPen(Qt::white);
    p.drawText(QRect(width - 90, height - 34, 80, 26), Qt::AlignCenter, QStringLiteral("OK"));
    QLinearGradient gradient(0, 0, width / 2.0, 0);
    gradient.setColorAt(0, QColor(0xE0, 0x40, 0x30));
    gradient.setColorAt(1, QColor(0x30, 0xA0, 0x40));
    // The gradient runs over the left half of the width and fills a strip beside the button,
    // giving smooth colour changes next to the flat areas.
    p.fillRect(8, height - 34, width / 2, 26, gradient);
    return image;
}

double meanAbsoluteDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    // Both are brought to 32-bit RGB so scan lines can be read as QRgb arrays whatever the inputs'
    // formats; alpha is ignored.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
        }
    }
    // Divides by three channels per pixel: two 2×1 images differing by 10 in one red value give 10
    // / 6 ≈ 1.67.
    return sum / (3.0 * x.width() * x.height());
}

CommentRecord busyRecord() {
    CommentRecord r;
    r.TipX = -40;
    r.TipY = -7;
    r.BoxLeft = 300;
    r.BoxTop = 20;
    r.PenWidth = 3;
    // The text holds CR LF line breaks and characters beyond ASCII alongside plain words.
    r.Text = QStringLiteral("First line\r\nGrüße – ✓\r\n");
    r.FontName = QStringLiteral("DejaVu Sans");
    r.FontSize = 12;
    r.FontColor = 0x000000FF;
    r.LineColor = 0x00123456;
    r.FontBackgroundColor = 0x1FFFFFFF;
    r.LinkedTo = 2;
    r.TitleColor = 0x00ABCDEF;
    r.CommentBevel = 1;
    r.TimeStamp = QStringLiteral("2024-03-01 12:34:56");
    r.CommentShadow = 1;
    r.TitleFontName = QStringLiteral("Lato");
    r.TitleFontSize = 9;
    r.TitleFontColor = 0x00FF0000;
    r.BoxWidth = 310;
    r.BoxHeight = 95;
    return r;
}

namespace {

// Calls found(offset, marker) for each header segment until it returns
// false or the first start of scan has been passed.
template <typename Found> void walkJpeg(const QByteArray& jpeg, Found found) {
    // Reads as unsigned so marker and length bytes compare and shift as 0–255 rather than as
    // negative chars.
    const auto byte = [&jpeg](qsizetype i) { return static_cast<uchar>(jpeg.at(i)); };
    // Anything not starting with the two start-of-image bytes, or too short to hold a first
    // segment header, visits nothing.
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return;
    qsizetype pos = 2;
    // Stops at the end of the data or at any byte where a segment header should begin but no 0xFF
    // is found.
    while (pos + 4 <= jpeg.size() && byte(pos) == 0xFF) {
        const uchar marker = byte(pos + 1);
        if (!found(pos, marker) || marker == 0xDA)
            return;
        // The two-byte big-endian length counts itself but not the marker, so a segment at 2 with
        // length 16 moves the walk to 20.
        pos += 2 + (byte(pos + 2) << 8 | byte(pos + 3));
    }
}

} // namespace

QList<uchar> jpegMarkers(const QByteArray& jpeg) {
    QList<uchar> markers;
    // The callback never asks to stop, so the walk ends only at the start of scan, a broken header
    // or the end of the data.
    walkJpeg(jpeg, [&markers](qsizetype, uchar marker) {
        markers.append(marker);
        return true;
    });
    return markers;
}

qsizetype jpegSegment(const QByteArray& jpeg, uchar marker) {
    qsizetype offset = -1;
    walkJpeg(jpeg, [&](qsizetype pos, uchar m) {
        if (m == marker)
            offset = pos;
        // Returning false once a match is recorded stops the walk, so the first segment with the
        // marker wins.
        return offset < 0;
    });
    return offset;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace DocumentTestData

// Colours are printed in hex and sizes and counts in decimal; the stream is switched back to
// decimal at the end so later output is unaffected.
void PrintTo(const CommentRecord& r, std::ostream* os) {
    *os << "{tip " << r.TipX << ',' << r.TipY << " box " << r.BoxLeft << ',' << r.BoxTop << ' '
        << r.BoxWidth << 'x' << r.BoxHeight << " pen " << r.PenWidth << " text \""
        << r.Text.toStdString() << "\" font " << r.FontName.toStdString() << '/' << r.FontSize
        << '/' << std::hex << r.FontColor << " line " << r.LineColor << " back "
        << r.FontBackgroundColor << " title " << r.TitleColor << ' '
        << r.TitleFontName.toStdString() << '/' << std::dec << r.TitleFontSize << '/' << std::hex
        << r.TitleFontColor << std::dec << " linked " << r.LinkedTo << " bevel " << r.CommentBevel
        << " shadow " << r.CommentShadow << " time \"" << r.TimeStamp.toStdString() << "\"}";
}
