#include "document/AnnotatedImage.h"
#include "document/DocumentFile.h"
#include "document/JpegCodec.h"

#include "DocumentTestData.h"
#include "TestComments.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
