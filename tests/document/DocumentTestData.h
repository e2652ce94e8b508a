#pragma once

#include "document/CommentRecord.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <initializer_list>
#include <ostream>

// Shared material of the document tests.
namespace DocumentTestData {

// Little-endian bytes built field by field, the way a file of the older
// program is laid out by hand.
class Bytes {
public:
    Bytes& i32(qint32 value);
    Bytes& ints(std::initializer_list<qint32> values);
    Bytes& raw(const QByteArray& bytes);
    // A byte count and the bytes.
    Bytes& str(const QByteArray& bytes);
    Bytes& str(const char* text) { return str(QByteArray(text)); }
    operator QByteArray() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// A small picture that looks like a screenshot: flat panels, a title bar,
// lines of dark text on light ground, a coloured button and a gradient.
// Odd sizes leave partial JPEG blocks at the right and bottom edges.
QImage screenshotLike(int width = 333, int height = 201);

// The mean of |a - b| over the R, G and B of every pixel; -1 when the
// sizes differ.
double meanAbsoluteDifference(const QImage& a, const QImage& b);

// A record with every field set to something other than its default.
CommentRecord busyRecord();

// The markers of a JPEG file's header segments, in order, up to and
// including the first start of scan (0xDA); empty when the file does not
// start with a JPEG header.
QList<uchar> jpegMarkers(const QByteArray& jpeg);

// The offset of the first segment with this marker (pointing at its 0xFF),
// or -1.
qsizetype jpegSegment(const QByteArray& jpeg, uchar marker);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace DocumentTestData

// Readable failure messages for records (found by argument lookup).
void PrintTo(const CommentRecord& record, std::ostream* os);
