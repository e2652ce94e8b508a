#include "document/AnnotatedImage.h"
#include "document/DocumentFile.h"
#include "document/JpegCodec.h"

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
    EXPECT_FALSE(tab.DisplayImage.isNull());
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
        const QRect area = tab.comment(i).RepaintRect;
        EXPECT_GT(area.width(), 0) << "comment " << i;
        EXPECT_GT(area.height(), 0) << "comment " << i;
    }
    // The other paths that compute with the stored numbers.
    tab.hitTest(QPoint(60, 45), 0);
    ASSERT_TRUE(tab.crop(QRect(10, 10, 50, 40)));
    tab.undoCrop();
    EXPECT_EQ(tab.DisplayImage.size(), QSize(120, 90));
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
