#include "ProgramUnderTest.h"
#include "TestEnvironment.h"
#include "WaitFor.h"
#include "document/AnnotatedImage.h"
#include "document/ImageFiles.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

constexpr QRgb Marker = 0xffff00ff;

using Program = ProgramUnderTest;

// Where the picture's top-left corner is on the screen: the picture starts
// with a magenta marker no other pixel of the screen comes near (JPEG moves
// its colour a little).
std::optional<QPoint> findPicture(const QImage& screen) {
    const auto magenta = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200; };
    QRect found;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (magenta(screen.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
    if (found.width() < 6 || found.width() > 10 || found.height() < 6 || found.height() > 10)
        return std::nullopt;
    return found.topLeft();
}

QImage picture() {
    QImage image(600, 420, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(60 + x / 4, 80 + y / 4, 150));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, Marker);
    return image;
}

class AnnotateEndToEnd : public ::testing::Test {
protected:
    QTemporaryDir home{TestEnvironment::root() + QStringLiteral("/annotate-XXXXXX")};
    ProgramUnderTest program{home.path()};

    void SetUp() override { ASSERT_FALSE(TestEnvironment::display().isEmpty()); }

    // Waits until the pixel at `at` shows (or stops showing) the grip of the
    // comment editor, whose background colour nothing else on the screen has.
    ::testing::AssertionResult waitForGrip(const QPoint& at, bool shown) {
        return waitUntil(
            [&] {
                const QRgb p = Program::screenshot().pixel(at) & 0xFFFFFF;
                return (p == (qRgb(0xEC, 0xE9, 0xD8) & 0xFFFFFF)) == shown;
            },
            shown ? QStringLiteral("the grip shown") : QStringLiteral("the grip gone"));
    }

    // The server has handled a move by the time xdotool returns, so the
    // program gets moves and buttons in the order sent.  (No --sync: it
    // waits for ever on a move to where the pointer already is.)
    void mouse(const QPoint& at, const char* action = nullptr) {
        Program::xdotool(
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        if (action)
            Program::xdotool({QLatin1String(action), QStringLiteral("1")});
    }
};

// A user opens a document, drags a comment out of a point of the picture,
// types its text, clicks beside it, and keeps the change at shutdown.  The
// document, saved back into its own file, holds the comment, and painting it again gives the very
// pixels the screen showed.
TEST_F(AnnotateEndToEnd, ACommentMadeWithTheMouseIsSavedAndPaintsBackTheSame) {
    const QString docs = home.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    const QString document = home.filePath(QStringLiteral("photo.pv"));
    ASSERT_EQ(ImageFiles::saveImageFile(document, {picture(), picture(), {}}, 100),
              ImageFiles::SaveResult::Ok);
    {
        QSettings config(program.configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("PVFolder"), QString(docs + QLatin1Char('/')));
        config.setValue(QStringLiteral("FontSize"), 10);
    }
    ASSERT_TRUE(program.start({document}));
    ASSERT_TRUE(program.waitForMainWindow(true));
    ASSERT_TRUE(program.mainWindowMaximized());

    // Found in the same place twice: the window is laid out at its full size.
    std::optional<QPoint> origin, seen;
    ASSERT_TRUE(waitUntil(
        [&] {
            seen = std::exchange(origin, findPicture(Program::steadyScreenshot()));
            return origin && origin == seen;
        },
        QStringLiteral("the picture on the screen, in its place")));
    const QPoint o = *origin;

    mouse(o + QPoint(70, 60), "mousedown");
    for (const QPoint step : {QPoint(90, 80), QPoint(150, 130), QPoint(220, 170), QPoint(240, 180)})
        mouse(o + step);
    mouse(o + QPoint(240, 180), "mouseup");
    // The editor opens over the new box; its grip sits at the box's lower
    // right: 209, 110 from a 220 x 120 box's corner with a pen of 1.
    const QPoint grip = o + QPoint(240 + 209 + 2, 180 + 110 + 2);
    ASSERT_TRUE(waitForGrip(grip, true)) << "the editor opens on the new comment";
    Program::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                      QStringLiteral("Typed by hand")});
    mouse(o + QPoint(560, 400), "click"); // beside the box: the edit ends
    ASSERT_TRUE(waitForGrip(grip, false)) << "the editor closes";
    const QImage shown = Program::steadyScreenshot();

    ASSERT_TRUE(program.trayMenu(QStringLiteral("s")));
    ASSERT_TRUE(program.waitForDialog()) << "Save changes?";
    Program::xdotool({QStringLiteral("key"), QStringLiteral("Return")}); // "Save changes?" Yes
    ASSERT_TRUE(program.waitForExit());

    // Back into the document it was opened from, the old one kept beside it.
    EXPECT_FALSE(QFile::exists(docs + QStringLiteral("/photo.pv")));
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("Backup of photo.pv"))));
    const auto loaded = ImageFiles::loadImageFile(document);
    ASSERT_TRUE(loaded.has_value()) << "the document was saved into its own file";
    ASSERT_EQ(loaded->comments.size(), 1);
    const CommentRecord& c = loaded->comments.first();
    EXPECT_EQ(QPoint(c.TipX, c.TipY), QPoint(70, 60));
    EXPECT_EQ(QPoint(c.BoxLeft, c.BoxTop), QPoint(240, 180));
    EXPECT_EQ(c.Text, QStringLiteral("Typed by hand"));

    AnnotatedImage repainted;
    repainted.setPictures(loaded->image);
    repainted.loadComments(loaded->comments);
    repainted.redrawComments();
    // The frame and all inside it is paint, whatever JPEG did to the picture.
    const int p = c.PenWidth;
    const QRect box(QPoint(c.BoxLeft - p - 4, c.BoxTop - p - 4),
                    QPoint(c.BoxLeft + c.BoxWidth + p + 3, c.BoxTop + c.BoxHeight + p + 3));
    EXPECT_EQ(shown.copy(box.translated(o)), repainted.displayImage().copy(box))
        << "the box on the screen and the box painted from the file";
}

} // namespace
