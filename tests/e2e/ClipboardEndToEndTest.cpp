#include "ProgramUnderTest.h"
#include "TestEnvironment.h"
#include "WaitFor.h"
#include "document/AnnotatedImage.h"
#include "document/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Program = ProgramUnderTest;

// What another program gets from the clipboard as `target`, read with
// xclip as any desktop program would.
QByteArray clipboard(const QString& target) {
    QProcess xclip;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), TestEnvironment::display());
    xclip.setProcessEnvironment(env);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), target, QStringLiteral("-o")});
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        return QByteArray();
    return xclip.readAllStandardOutput();
}

// A picture larger than any window of the test screen, so that no view of
// it shows it whole.
QImage picture() {
    QImage image(2200, 1500, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 + x / 10, 60 + y / 8, (x ^ y) & 0xFF));
    return image;
}

class ClipboardEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/clipboard-XXXXXX")};
    ProgramUnderTest program{home.path()};
    QString document = home.filePath(QStringLiteral("far corner.pv"));

    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty());
        // A comment in the far corner, where no view shows it at first.
        CommentRecord far;
        far.TipX = 2150;
        far.TipY = 40;
        far.BoxLeft = 1900;
        far.BoxTop = 1380;
        far.BoxWidth = 220;
        far.BoxHeight = 70;
        far.Text = QStringLiteral("Down here");
        ASSERT_EQ(ImageFiles::saveImageFile(document, {picture(), picture(), {far}}, 90),
                  ImageFiles::SaveResult::Ok);
        ASSERT_TRUE(program.start({document}));
        ASSERT_TRUE(program.waitForMainWindow(true));
    }

    // What the tab shows, painted here from the same file: the picture
    // Copy must give, whatever the view shows of it.
    QImage annotated() const {
        const auto loaded = ImageFiles::loadImageFile(document);
        EXPECT_TRUE(loaded.has_value());
        AnnotatedImage image;
        image.loadPicture(loaded->image, loaded->comments);
        return image.displayImage().convertToFormat(QImage::Format_RGB32);
    }

    // Ctrl+C in the window, then the picture as another program pastes it.
    QImage copiedPicture() {
        Program::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
        QImage copied;
        waitUntil(
            [&] {
                copied = QImage::fromData(clipboard(QStringLiteral("image/png")), "PNG");
                return !copied.isNull();
            },
            QStringLiteral("a PNG picture on the clipboard"));
        return copied.convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(ClipboardEndToEnd, CopyGivesTheWholePictureWithItsComments) {
    const QImage copied = copiedPicture();
    const QImage expected = annotated();
    ASSERT_EQ(copied.size(), expected.size()) << "the whole picture, not the view";
    EXPECT_TRUE(copied == expected) << "the very pixels of the tab, the comment included";
    EXPECT_NE(copied.pixel(2000, 1410), picture().pixel(2000, 1410) | 0xFF000000)
        << "the comment's box is in it";

    // File managers and mail programs paste the same picture as a file.
    const QList<QByteArray> uris = clipboard(QStringLiteral("text/uri-list")).split('\n');
    ASSERT_FALSE(uris.isEmpty());
    const QString file = QUrl::fromEncoded(uris.first().trimmed()).toLocalFile();
    EXPECT_TRUE(file.endsWith(QLatin1String("/far corner.png"))) << file.toStdString();
    EXPECT_TRUE(QImage(file).convertToFormat(QImage::Format_RGB32) == expected);
}

} // namespace
