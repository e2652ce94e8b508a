/*
 * Checks the command-line converter against the window's own save path. SetUp writes a .pv
 * document with a patterned picture, a comment inside it, one whose box lies outside and a comment
 * linked to that one. Each test runs runConvert on that document or another input, then compares
 * the result with the bytes a tab saves or inspects the written comments and pixels. The last two
 * cases check that foreign pictures pass through whole, that a file which is not a picture is
 * named in the message, and that a full disk reports the system's reason and leaves no file.
 */
#include "app/Convert.h"
#include "document/Comment.h"
#include "document/ImageFiles.h"
#include "document/ImageTab.h"
#include "settings/Preferences.h"

#include "FullDisk.h"
#include "TestComments.h"

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Converting on the command line gives the file that opening the document
// in a tab and saving it gives.

namespace {

// An unreadable file yields an empty array, which the callers treat as a failure.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed font and JPEG quality make converted files and tab-saved files comparable byte
        // for byte.
        prefs.look.fontName = prefs.look.titleFontName = TestFont;
        prefs.JpegQuality = 85;
        picture = QImage(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                picture.setPixel(x, y, qRgb((x * 3) & 255, (y * 5) & 255, (x ^ y) & 255));

        // A master inside the picture, one whose box lies below and left of
        // it (as a crop leaves it), and a comment linked to that one.
        CommentRecord inside = record(20, 20, 250, 150);
        inside.Text = QStringLiteral("Inside\r\nthe picture");
        // This box starts left of the picture and below its 200-pixel bottom, with a 3-pixel pen,
        // so the move back inside can be checked against those values.
        CommentRecord outside = record(-50, 500, 200, 30);
        outside.Text = QStringLiteral("Cut away");
        outside.PenWidth = 3;
        CommentRecord linked = outside;
        // The linked comment is a copy of the outside one, so it shares the same box position;
        // only its link, text and tip differ.
        linked.LinkedTo = 1;
        linked.Text = Comment::linkText(1);
        linked.TipX = 280;
        linked.TipY = 10;
        document = dir.filePath(QStringLiteral("doc.pv"));
        ASSERT_EQ(
            ImageFiles::saveImageFile(document, {picture, picture, {inside, outside, linked}}, 95),
            ImageFiles::SaveResult::Ok);
    }

    // Every comment gets a 120x60 box.
    static CommentRecord record(int left, int top, int tipX, int tipY) {
        return linkedRecord(left, top, tipX, tipY, {120, 60});
    }

    // What the window writes: the document opened in a tab, then saved.
    QString savedFromATab(const QString& name) {
        QTabWidget pages;
        auto tab = std::make_unique<ImageTab>(&pages, nullptr);
        // The tab takes the same drawing defaults and JPEG quality as the converter, so the two
        // files can only differ through how they are produced.
        tab->setDrawingDefaults(prefs.look);
        QString why;
        EXPECT_TRUE(tab->loadImageFile(document, &why)) << why.toStdString();
        const QString path = dir.filePath(QStringLiteral("tab-") + name);
        EXPECT_EQ(ImageFiles::saveImageFile(path, tab->picture(), prefs.JpegQuality),
                  ImageFiles::SaveResult::Ok);
        return path;
    }

    QString converted(const QString& name) {
        const QString path = dir.filePath(QStringLiteral("convert-") + name);
        // A zero exit code is success; the caller still checks the file itself.
        EXPECT_EQ(runConvert({document, path}, prefs), 0);
        return path;
    }

    QTemporaryDir dir;
    Preferences prefs;
    QImage picture;
    QString document;
};

TEST_F(Convert, GivesTheFileATabSaves) {
    for (const char* name : {"out.bmp", "out.jpg", "out.pv", "out.png", "out.webp"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = readAll(converted(QLatin1String(name)));
        ASSERT_FALSE(bytes.isEmpty());
        // The two outputs are compared as raw bytes for each of the five formats.
        EXPECT_TRUE(bytes == readAll(savedFromATab(QLatin1String(name)))) << "not the same bytes";
    }
    // An export shows the comments.
    const QImage exported(converted(QStringLiteral("shown.bmp")));
    ASSERT_EQ(exported.size(), picture.size());
    int painted = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            painted += (exported.pixel(x, y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
    // More than 14400 changed pixels, the area of two 120x60 boxes, means both boxes and their
    // arrows were drawn.
    EXPECT_GT(painted, 2 * 120 * 60) << "two boxes and their arrows";
}

TEST_F(Convert, BringsABoxOutsideThePictureBackInside) {
    const auto saved = ImageFiles::loadImageFile(converted(QStringLiteral("again.pv")));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->comments.size(), 3);
    EXPECT_EQ(saved->image.size(), picture.size());
    const CommentRecord& moved = saved->comments[1];
    // Expected position for the moved box: left 3 + 4 = 7, top 200 - 60 - 5 - 3 = 132, with the
    // pen width 3 in each sum. The tip keeps (200, 30), and the linked comment's box follows to
    // the same place.
    EXPECT_EQ(moved.BoxLeft, 3 + 4);
    EXPECT_EQ(moved.BoxTop, 200 - 60 - 5 - 3);
    EXPECT_EQ(QPoint(moved.TipX, moved.TipY), QPoint(200, 30)) << "the tip stays";
    const CommentRecord& linked = saved->comments[2];
    EXPECT_EQ(QPoint(linked.BoxLeft, linked.BoxTop), QPoint(moved.BoxLeft, moved.BoxTop));
    EXPECT_EQ(saved->comments[0].BoxLeft, 20) << "a box inside stays";
}

// The document keeps the box editable over its pixels; what it is
// converted to has none of them left.
TEST_F(Convert, ASolidBoxLeavesNothingOfItsPixels) {
    MarkRecord box;
    box.Kind = MarkRecord::SolidBox;
    box.X1 = 40;
    box.Y1 = 30;
    box.X2 = 200;
    box.Y2 = 150;
    box.Color = 0x000000;
    // The document now has no comments and one solid black box mark from (40, 30) to (200, 150).
    ASSERT_EQ(ImageFiles::saveImageFile(document, {picture, picture, {}, {box}}, 95),
              ImageFiles::SaveResult::Ok);
    for (const char* name : {"boxed.jpg", "boxed.bmp"}) {
        const QImage out(converted(QLatin1String(name)));
        ASSERT_EQ(out.size(), picture.size()) << name;
        int brightest = 0;
        // JPEG rings for a few pixels inside the edge of the box.
        for (int y = 38; y < 143; ++y)
            for (int x = 48; x < 193; ++x) {
                const QRgb p = out.pixel(x, y);
                brightest = std::max({brightest, qRed(p), qGreen(p), qBlue(p)});
            }
        EXPECT_LT(brightest, 24) << name;
    }
}

// A PNG from another program comes through with every pixel, its
// transparency too; what is no picture says what it is.
TEST_F(Convert, TakesPicturesOfOtherProgramsAndNamesWhatItCannot) {
    QImage clear(64, 32, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    // One opaque pixel and one with alpha 100 on a fully transparent picture: the round trip must
    // keep both colours and alpha exactly.
    clear.setPixel(3, 4, qRgba(200, 10, 10, 255));
    clear.setPixel(5, 4, qRgba(10, 200, 10, 100));
    const QString png = dir.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(clear.save(png, "PNG"));
    const QString out = dir.filePath(QStringLiteral("again.png"));
    EXPECT_EQ(runConvert({png, out}, prefs), 0);
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_ARGB32), clear);

    const QString pdf = dir.filePath(QStringLiteral("scan.jpg"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A PDF header inside a file named .jpg; the converter returns 1, names it as a PDF and does
    // not call it damaged.
    file.write("%PDF-1.4\n");
    file.close();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runConvert({pdf, out}, prefs), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("a PDF document"), std::string::npos) << said;
    EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
}

TEST_F(Convert, FailsWithTheSystemsReasonWhenTheDiskIsFull) {
    const FullDisk disk(4);
    for (const char* name : {"out.bmp", "out.pv", "out.jpg"}) {
        const QString target = disk.filePath(QLatin1String(name));
        ::testing::internal::CaptureStderr();
        // For each format the write fails with a nonzero code, the message contains the disk's own
        // reason, and no partial target file is left behind.
        EXPECT_NE(runConvert({document, target}, prefs), 0) << name;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(disk.reason().toStdString()), std::string::npos) << said;
        EXPECT_FALSE(QFile::exists(target)) << name;
    }
}

} // namespace
