/*
 * Checks how the program draws pictures by finding a magenta marker in screenshots of the test
 * display. It covers showing a capture pixel for pixel under 200% scaling set either by Qt's scale
 * factor or by Xft.dpi, keyboard zoom, and files dragged in from a helper program. Pictures are
 * written as BMP files into the fixture's home and given on the command line, while ui confirms
 * zoom labels and new tabs through accessibility. TearDown kills helper processes and restores
 * changed X resources.
 */
#include "AccessibleProgramTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

using Program = ProgramUnderTest;

// A picture whose every pixel differs from its neighbours, with a magenta
// marker of `marker` pixels at its top-left corner that nothing else on the
// screen comes near.
QImage picture(int hue, int marker = 8) {
    QImage image(300, 200, QImage::Format_RGB32);
    // Red stays below 200, so no pixel outside the marker can equal magenta; at hue 0, pixel (1,0)
    // is (37,5,1) and (0,1) is (11,71,1).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y * 11) % 200, (x * 5 + y * 71 + hue) % 200, x ^ y));
    // A marker of 0 draws none, so dropped pictures add no magenta that findMarker would merge
    // into the marker.
    for (int y = 0; y < marker; ++y)
        for (int x = 0; x < marker; ++x)
            image.setPixel(x, y, qRgb(255, 0, 255));
    return image;
}

// The marker on the screen: its place and size in screen pixels.
std::optional<QRect> findMarker(const QImage& screen) {
    // Uniting 1 by 1 rectangles leaves the bounding box of every magenta pixel, so an 8 by 8
    // marker at 200% gives 16 by 16.
    QRect found;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) == qRgb(255, 0, 255))
                found |= QRect(x, y, 1, 1);
    return found.isEmpty() ? std::nullopt : std::optional<QRect>(found);
}

class ViewEndToEnd : public AccessibleProgramTest {
protected:
    // Raw pointers owned by the fixture; each one is killed and deleted in TearDown.
    QList<QProcess*> helpers;

    void TearDown() override {
        AccessibleProgramTest::TearDown();
        for (QProcess* helper : std::as_const(helpers)) {
            helper->kill();
            helper->waitForFinished(5000);
            delete helper;
        }
    }

    QString writeBitmap(const QString& name, const QImage& image) const {
        const QString path = home.filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // The marker once it holds still where the program shows it.
    std::optional<QRect> steadyMarker() const {
        // seen takes the previous result: the first round gives nullopt then R, the next gives R
        // and R, and the wait ends on two equal non-empty results.
        std::optional<QRect> seen, last;
        (void)waitUntil(
            [&] {
                seen = std::exchange(last, findMarker(Program::steadyScreenshot()));
                return last && last == seen;
            },
            QStringLiteral("the picture on the screen, in its place"));
        // If the wait times out, this is simply the last marker seen, possibly nullopt.
        return last;
    }

    // Another program's window, moved to `at`; its area on the screen.
    std::optional<QRect> startHelper(const QStringList& arguments, const QString& title,
                                     QPoint at) {
        auto* helper = new QProcess;
        helpers << helper;
        helper->setProcessEnvironment(program.environment());
        helper->start(QStringLiteral(PV_DRAGFILES), arguments);
        QString id;
        if (!waitUntil(
                [&] {
                    // The title is anchored with ^ and $ so only an exact name matches.
                    id =
                        Program::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--name"),
                                          QLatin1Char('^') + title + QLatin1Char('$')})
                            .trimmed();
                    return !id.isEmpty();
                },
                title))
            return std::nullopt;
        // Several matching windows give several lines; only the first id is used.
        id = id.section(QLatin1Char('\n'), 0, 0);
        Program::xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), id,
                          QString::number(at.x()), QString::number(at.y())});
        Program::xdotool({QStringLiteral("windowraise"), id});
        QThread::msleep(300);
        // The area is taken as 200 by 200 at the requested place, not measured from the window.
        return QRect(at, QSize(200, 200));
    }

    static void move(QPoint to) {
        Program::xdotool(
            {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    }
    // A drag by hand: press, travel in steps, release over the target.
    static void dragWith(int button, QPoint from, QPoint to) {
        // Twelve moves with 60 ms between them; from (0,0) to (120,0) each step advances 10 pixels
        // and step 6 reaches (60,0).
        move(from);
        Program::xdotool({QStringLiteral("mousedown"), QString::number(button)});
        for (int step = 1; step <= 12; ++step) {
            move(from + (to - from) * step / 12);
            QThread::msleep(60);
        }
        // A pause over the target before release, so the drop lands where the pointer stopped.
        QThread::msleep(200);
        Program::xdotool({QStringLiteral("mouseup"), QString::number(button)});
    }
};

// On a screen scaled to 200%, by Qt's own factor or by the desktop's font
// resolution, a picture opens at 100% with each of its pixels on one pixel
// of the screen.
class ScaledScreen : public ViewEndToEnd, public ::testing::WithParamInterface<bool> {
protected:
    // The xrdb -query output from before the test, loaded back in TearDown.
    QString savedResources;
    bool resourcesChanged = false;

    void TearDown() override {
        ViewEndToEnd::TearDown();
        // Only the Xft.dpi case changes X resources; the Qt scale factor case is set in the
        // program's environment alone.
        if (!resourcesChanged)
            return;
        const QString file = home.filePath(QStringLiteral("resources.saved"));
        QFile saved(file);
        if (saved.open(QIODevice::WriteOnly))
            saved.write(savedResources.toUtf8());
        saved.close();
        // -load replaces all resources with the saved ones, which undoes the merged Xft.dpi for
        // later tests.
        Program::run(QStringLiteral("xrdb"), {QStringLiteral("-load"), file});
    }
};

TEST_P(ScaledScreen, TheTabShowsACapture1To1At100Percent) {
    // true scales through QT_SCALE_FACTOR=2, false through an Xft.dpi of 192 merged into the X
    // resources.
    if (GetParam()) {
        program.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    } else {
        savedResources = Program::run(QStringLiteral("xrdb"), {QStringLiteral("-query")});
        const QString file = home.filePath(QStringLiteral("resources.dpi"));
        QFile dpi(file);
        ASSERT_TRUE(dpi.open(QIODevice::WriteOnly));
        dpi.write("Xft.dpi: 192\n");
        dpi.close();
        // Set before the merge, so TearDown restores the resources even if a later assertion
        // fails.
        resourcesChanged = true;
        Program::run(QStringLiteral("xrdb"), {QStringLiteral("-merge"), file});
    }
    const QImage shot = picture(0);
    ASSERT_TRUE(program.start({writeBitmap(QStringLiteral("shot.bmp"), shot)}));
    ASSERT_TRUE(program.waitForMainWindow(true));
    const std::optional<QRect> marker = steadyMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->size(), QSize(8, 8)) << "one screen pixel per picture pixel";
    const QImage screen = Program::screenshot();
    // The whole 300 by 200 picture is compared pixel for pixel, starting at the marker's top-left.
    EXPECT_EQ(
        screen.copy(QRect(marker->topLeft(), shot.size())).convertToFormat(QImage::Format_RGB32),
        shot);
    EXPECT_TRUE(ui.waitFor({QStringLiteral("Zoom 100%"), QStringLiteral("label")}))
        << qPrintable(ui.dump());
}

// Names the two instances after how the scaling is set.
INSTANTIATE_TEST_SUITE_P(Scales, ScaledScreen, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "QtScaleFactor" : "XftDpi"; });

// A user zooms with the keys and drops two files from another program on the
// window.
TEST_F(ViewEndToEnd, KeysZoomAndDroppedFilesOpenAsTabs) {
    const QImage first = picture(0);
    ASSERT_TRUE(program.start({writeBitmap(QStringLiteral("first.bmp"), first)}));
    ASSERT_TRUE(program.waitForMainWindow(true));
    ASSERT_TRUE(steadyMarker());

    // The program must end these four key presses at 200%, as the label check below requires.
    ASSERT_TRUE(ui.key(QStringLiteral("ctrl+equal")));
    ASSERT_TRUE(ui.key(QStringLiteral("ctrl+minus")));
    ASSERT_TRUE(ui.key(QStringLiteral("ctrl+plus")));
    ASSERT_TRUE(ui.key(QStringLiteral("ctrl+plus")));
    ASSERT_TRUE(ui.waitFor({QStringLiteral("Zoom 200%"), QStringLiteral("label")}));
    std::optional<QRect> marker = steadyMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->size(), QSize(16, 16));
    ASSERT_TRUE(ui.key(QStringLiteral("ctrl+0")));
    // Ctrl+0 must bring the marker back to 8 pixels wide; steadyMarker is read again on each try.
    ASSERT_TRUE(waitUntil([&] { return (marker = steadyMarker()) && marker->width() == 8; },
                          QStringLiteral("back to 100%")));

    const QString two = writeBitmap(QStringLiteral("two.bmp"), picture(60, 0));
    const QString three = writeBitmap(QStringLiteral("three.bmp"), picture(120, 0));
    const std::optional<QRect> source = startHelper(
        {QStringLiteral("source"), two, three}, QStringLiteral("pv-dragsource"), QPoint(1500, 750));
    ASSERT_TRUE(source);
    // Marker top-left plus (150,100) is the centre of the 300 by 200 picture, so the drop lands
    // inside the view.
    dragWith(1, source->center(), marker->topLeft() + QPoint(150, 100));
    EXPECT_TRUE(ui.waitFor({QStringLiteral("two"), QStringLiteral("page tab")}))
        << qPrintable(ui.dump());
    EXPECT_TRUE(ui.waitFor({QStringLiteral("three"), QStringLiteral("page tab")}));
}

} // namespace
