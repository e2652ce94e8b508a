#include "document/AnnotatedImage.h"
#include "document/DocumentFile.h"
#include "document/JpegCodec.h"
#include "document/PictureMemory.h"

#include "DocumentTestData.h"
#include "TestComments.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

// Documents made to hurt the program that opens them: they must open in
// reasonable time and memory, or be refused with the reason.

namespace {

using namespace DocumentTestData;

class HostileDocument : public ::testing::Test {
protected:
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = m_folder.filePath(QLatin1String(name));
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    static QByteArray document(const QList<CommentRecord>& records) {
        return DocumentFile::write(JpegCodec::encode(screenshotLike(200, 150), 80), records);
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(HostileDocument, LongCommentWithoutBlanksInAHugeBoxOpensQuickly) {
    CommentRecord r;
    r.Text = QString(60000, QLatin1Char('x'));
    r.FontName = r.TitleFontName = TestFont;
    r.BoxLeft = r.TipX = 10;
    r.BoxTop = r.TipY = 10;
    r.BoxWidth = 1000000000;
    const QString path = write("long.pv", document({r}));

    QElapsedTimer timer;
    timer.start();
    AnnotatedImage tab;
    QString error;
    ASSERT_TRUE(tab.loadFile(path, &error)) << error.toStdString();
    // It took minutes when the wrap measured every prefix of the line; now
    // milliseconds.  The bound only tells a hang from a pass.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(tab.displayImage().isNull());
}

struct ExtremeRecord {
    const char* name;
    void (*set)(CommentRecord&);
};

class ExtremeRecords : public ::testing::TestWithParam<ExtremeRecord> {};

// Numbers near the ends of an int once overflowed the arrow and box
// geometry; loaded, they are kept within what a picture can use, so every
// sum the geometry and the painting take stays in range.
TEST_P(ExtremeRecords, AreClampedOnLoadAndPaint) {
    CommentRecord r;
    r.FontName = r.TitleFontName = TestFont;
    r.Text = QStringLiteral("text");
    GetParam().set(r);
    CommentRecord linked;
    linked.LinkedTo = 0;
    GetParam().set(linked);
    linked.LinkedTo = 0;

    AnnotatedImage tab;
    tab.loadPicture(screenshotLike(120, 90), {r, linked});
    for (const CommentRecord& loaded : tab.commentRecords()) {
        for (const qint32 v : {loaded.TipX, loaded.TipY, loaded.BoxLeft, loaded.BoxTop})
            EXPECT_LE(qAbs(v), 1 << 24);
        EXPECT_GE(loaded.BoxWidth, 0);
        EXPECT_LE(loaded.BoxWidth, 1 << 24);
        EXPECT_GE(loaded.BoxHeight, 0);
        EXPECT_LE(loaded.BoxHeight, 1 << 24);
        EXPECT_GE(loaded.PenWidth, 1);
        EXPECT_LE(loaded.PenWidth, 100);
        EXPECT_GE(loaded.FontSize, 1);
        EXPECT_LE(loaded.FontSize, 999);
        EXPECT_GE(loaded.TitleFontSize, 1);
        EXPECT_LE(loaded.TitleFontSize, 999);
    }
    for (int i = 0; i < tab.count(); ++i) {
        const QRect area = tab.comment(i).repaintRect();
        EXPECT_GT(area.width(), 0) << "comment " << i;
        EXPECT_GT(area.height(), 0) << "comment " << i;
    }
    // The other paths that compute with the stored numbers.
    tab.hitTest(QPoint(60, 45), 0);
    ASSERT_TRUE(tab.crop(QRect(10, 10, 50, 40)));
    tab.undoCrop();
    EXPECT_EQ(tab.displayImage().size(), QSize(120, 90));
}

constexpr qint32 Max = std::numeric_limits<qint32>::max();
constexpr qint32 Min = std::numeric_limits<qint32>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremeRecords,
    ::testing::Values(
        ExtremeRecord{"TipAtTheTopEnd", [](CommentRecord& r) { r.TipX = r.TipY = Max; }},
        ExtremeRecord{"TipAtTheBottomEnd", [](CommentRecord& r) { r.TipX = r.TipY = Min; }},
        ExtremeRecord{"BoxAtTheTopEnd", [](CommentRecord& r) { r.BoxLeft = r.BoxTop = Max; }},
        ExtremeRecord{"BoxAtTheBottomEnd", [](CommentRecord& r) { r.BoxLeft = r.BoxTop = Min; }},
        ExtremeRecord{"TipAndBoxAtOppositeEnds",
                      [](CommentRecord& r) {
                          r.TipX = r.TipY = Max;
                          r.BoxLeft = r.BoxTop = Min;
                      }},
        ExtremeRecord{"HugeBox", [](CommentRecord& r) { r.BoxWidth = r.BoxHeight = Max; }},
        ExtremeRecord{"NegativeBox", [](CommentRecord& r) { r.BoxWidth = r.BoxHeight = Min; }},
        ExtremeRecord{"HugePen", [](CommentRecord& r) { r.PenWidth = Max - 1; }},
        ExtremeRecord{"NegativePen", [](CommentRecord& r) { r.PenWidth = Min; }},
        ExtremeRecord{"HugeFonts", [](CommentRecord& r) { r.FontSize = r.TitleFontSize = Max; }},
        ExtremeRecord{"NegativeFonts",
                      [](CommentRecord& r) { r.FontSize = r.TitleFontSize = Min; }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A small JPEG whose header claims `size`: the decoder fills what the data
// lacks, so the picture takes the memory the header claims.
QByteArray claimingJpeg(QSize size) {
    QByteArray jpeg = JpegCodec::encode(screenshotLike(16, 16), 50);
    const qsizetype sof = jpegSegment(jpeg, 0xC0);
    jpeg[sof + 5] = char(size.height() >> 8);
    jpeg[sof + 6] = char(size.height() & 0xFF);
    jpeg[sof + 7] = char(size.width() >> 8);
    jpeg[sof + 8] = char(size.width() & 0xFF);
    return jpeg;
}

// A bitmap's headers claiming width x height at 32 bits, without pixels.
QByteArray bmpHeaderClaiming(qint32 width, qint32 height) {
    QByteArray bmp(54, '\0');
    auto put = [&bmp](int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 54, 4);  // file size, as the header says
    put(10, 54, 4); // pixel data offset
    put(14, 40, 4); // info header size
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);  // planes
    put(28, 32, 2); // bits per pixel
    return bmp;
}

TEST_F(HostileDocument, PicturesBeyondTheMemoryOfAllTabsAreRefusedAsTooLarge) {
    // 8 MiB of pixels each from a file of well under a kilobyte.
    const QString path = write("claim.pv", DocumentFile::write(claimingJpeg({2048, 1024}), {}));
    PictureMemory memory(20 << 20);
    AnnotatedImage first, second, third;
    QString error;
    ASSERT_TRUE(first.loadFile(path, &error, memory)) << error.toStdString();
    ASSERT_EQ(first.workImage().size(), QSize(2048, 1024));
    ASSERT_TRUE(second.loadFile(path, &error, memory)) << error.toStdString();
    EXPECT_EQ(memory.used(), 16 << 20);

    EXPECT_FALSE(third.loadFile(path, &error, memory));
    EXPECT_TRUE(error.contains(QLatin1String("too large"))) << error.toStdString();
    EXPECT_TRUE(third.workImage().isNull());
    EXPECT_EQ(memory.used(), 16 << 20);

    // A closed tab gives its memory back.
    memory.release(&first);
    EXPECT_TRUE(third.loadFile(path, &error, memory)) << error.toStdString();
}

TEST_F(HostileDocument, HugeHeadersAreRefusedAsTooLargeBeforeTheirMemoryIsTaken) {
    // 908 bytes claiming 16384 x 8192: 512 MiB, the most one picture may
    // have.  With 1.6 GiB of the 2 GiB already open it must be refused by
    // its header alone, not decoded and then called damaged.
    const QByteArray atTheCap = DocumentFile::write(claimingJpeg({16384, 8192}), {});
    const QString path = write("cap.pv", atTheCap);
    PictureMemory memory;
    const int others = 0;
    memory.hold(&others, qint64(1600) << 20);
    AnnotatedImage image;
    QString error;
    EXPECT_FALSE(image.loadFile(path, &error, memory));
    EXPECT_TRUE(error.contains(QLatin1String("too large"))) << error.toStdString();
    EXPECT_EQ(memory.used(), qint64(1600) << 20);

    // One pixel row more than one picture may have: refused whatever is
    // open, JPEG or bitmap alike.
    QByteArray bitmap = bmpHeaderClaiming(16384, 8193);
    for (const QString& huge :
         {write("over.pv", DocumentFile::write(claimingJpeg({16384, 8193}), {})),
          write("over.jpg", claimingJpeg({16384, 8193})), write("over.bmp", bitmap)}) {
        error.clear();
        EXPECT_FALSE(image.loadFile(huge, &error)) << huge.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("too large"))) << error.toStdString();
    }
}

TEST(PictureMemory, CountsEachOwnerOnceAgainstTheLimit) {
    PictureMemory memory(100);
    const int a = 0, b = 0;
    EXPECT_TRUE(memory.fits(&a, 100));
    EXPECT_FALSE(memory.fits(&a, 101));
    EXPECT_FALSE(memory.fits(&a, -1));
    memory.hold(&a, 60);
    EXPECT_FALSE(memory.fits(&b, 41));
    EXPECT_TRUE(memory.fits(&b, 40));
    // An owner's new picture replaces its old one in the count.
    EXPECT_TRUE(memory.fits(&a, 100));
    memory.hold(&a, 30);
    EXPECT_EQ(memory.used(), 30);
    // Counted even past the limit: a capture is already in memory.
    memory.hold(&b, 90);
    EXPECT_EQ(memory.used(), 120);
    EXPECT_FALSE(memory.fits(&a, 31));
    EXPECT_TRUE(memory.fits(&a, 10));
    memory.release(&b);
    memory.release(&b);
    EXPECT_EQ(memory.used(), 30);
}

} // namespace
