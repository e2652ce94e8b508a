/*
 * Tests writeCaptureDocument and the CaptureTiming report line. A document must be a little-endian
 * 32-bit length, then the JPEG that JpegCodec gives at quality 99 in full chroma, then a 32-bit
 * zero. It must equal ImageFiles::captureDocument and load back without comments. Naming must skip
 * existing files and dangling links rather than write through them. A failed write must leave
 * nothing behind, and the timing line must keep a fixed shape.
 */
#include "capture/CaptureDocument.h"

#include "document/ImageFiles.h"
#include "document/JpegCodec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Text-like edges on one side, a smooth gradient on the other.
QImage screenshotLike() {
    // 97x61 is not a whole number of blocks, so the encoder's partial edge blocks are covered.
    QImage image(97, 61, QImage::Format_RGB32); // not a whole number of blocks
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           x < 48 ? ((x / 3 + y / 5) % 2 ? 0xffffffffu : 0xff000000u)
                                  : qRgb(x * 2, y * 4, 255 - x));
    return image;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // An unopenable file reads as empty, which the tests' size checks then reject.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CaptureDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QStringList files() const {
        // Sorted by name; System widens the listing beyond plain files so that anything left
        // behind shows up.
        return QDir(folder.path()).entryList(QDir::Files | QDir::System, QDir::Name);
    }
};

TEST_F(CaptureDocumentTest, WritesLengthJpegOfQuality99AndNoComments) {
    const QImage picture = screenshotLike();
    CaptureTiming timing;
    // Number 4 gives a two-digit name, screen04.pvt.
    const QString path = writeCaptureDocument(picture, folder.path(), 4, &timing);
    EXPECT_EQ(path, folder.filePath(QStringLiteral("screen04.pvt")));

    const QByteArray bytes = readAll(path);
    ASSERT_GT(bytes.size(), 8);
    const qint32 length = qFromLittleEndian<qint32>(bytes.constData());
    // The total is the JPEG length plus 8: the 4-byte prefix and the 4-byte trailer.
    ASSERT_EQ(bytes.size(), length + 8);
    const QByteArray jpeg = bytes.mid(4, length);
    EXPECT_EQ(jpeg, JpegCodec::encode(picture, 99, JpegCodec::Chroma::Full))
        << "the same JPEG as a save at quality 99, in full colour";
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4 + length), 0);
    EXPECT_EQ(bytes, ImageFiles::captureDocument(picture));

    const auto loaded = ImageFiles::loadImageFile(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->image.size(), picture.size());
    // A capture document carries no comments.
    EXPECT_TRUE(loaded->comments.isEmpty());

    // The phases have run in order: encoded first, then written.
    EXPECT_GE(timing.at(CaptureTiming::Phase::Encoded), 0);
    EXPECT_GE(timing.at(CaptureTiming::Phase::Written), timing.at(CaptureTiming::Phase::Encoded));
}

TEST_F(CaptureDocumentTest, NamesInUseAreNeverWrittenThrough) {
    QFile taken(folder.filePath(QStringLiteral("screen02.pvt")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("someone's");
    taken.close();
    // A link whose target does not exist yet: writing through it would
    // create a file elsewhere.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(target, folder.filePath(QStringLiteral("screen03.pvt"))));

    // Starting at 2: 02 is a real file and 03 a dangling link, so 04 is the first name free.
    const QString path = writeCaptureDocument(screenshotLike(), folder.path(), 2);
    EXPECT_EQ(path, folder.filePath(QStringLiteral("screen04.pvt")));
    EXPECT_EQ(readAll(taken.fileName()), "someone's");
    // The link's target was never created, so nothing was written through it.
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(CaptureDocumentTest, NothingWrittenLeavesNothingBehind) {
    // A null image, and then a folder that does not exist, both give an empty path.
    EXPECT_TRUE(writeCaptureDocument(QImage(), folder.path(), 1).isEmpty());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(writeCaptureDocument(screenshotLike(), folder.filePath(QStringLiteral("gone")), 1)
                    .isEmpty());

    // A "folder" that is a file.
    QFile plain(folder.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A path that names a plain file instead of a folder fails too, leaving only that file.
    EXPECT_TRUE(writeCaptureDocument(screenshotLike(), plain.fileName(), 1).isEmpty());
    EXPECT_EQ(files(), QStringList{QStringLiteral("plain")});
}

// The capture benchmark reads this line; its shape is fixed.
TEST(CaptureTimingTest, LineHasEveryPhaseInOrderAndDashesForTheMissing) {
    CaptureTiming timing;
    // Only three phases are marked, so the line must print encoded and document written as "-".
    timing.mark(CaptureTiming::Phase::Ready);
    timing.mark(CaptureTiming::Phase::Grabbed);
    timing.mark(CaptureTiming::Phase::TabAdded);
    static const QRegularExpression shape(QStringLiteral(
        "^capture 3840x2160: ready \\d+\\.\\d ms, grabbed \\d+\\.\\d ms, encoded - ms, "
        "document written - ms, tab added \\d+\\.\\d ms$"));
    const QString line = timing.line(QSize(3840, 2160));
    EXPECT_TRUE(shape.match(line).hasMatch()) << qPrintable(line);
    // Ready was marked before TabAdded, so its time cannot be later.
    EXPECT_LE(timing.at(CaptureTiming::Phase::Ready), timing.at(CaptureTiming::Phase::TabAdded));
}

} // namespace
