#include "AccessibleProgramTest.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

using Program = ProgramUnderTest;

// A picture of soft colours with a magenta marker at its top-left corner,
// so the test finds it on the screen.
QImage picture() {
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(150 + x % 90, 160 + y % 80, 170 + (x + y) % 70));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel(x, y, qRgb(255, 0, 255));
    return image;
}

struct Stroke {
    const char* key; // the tool's key
    QPoint from, to; // in picture pixels; equal for a click
};

class MarksEndToEnd : public AccessibleProgramTest {
protected:
    QPoint origin; // the picture's top-left pixel on the screen

    bool openPicture() {
        const QString path = home.filePath(QStringLiteral("marked.bmp"));
        if (!picture().save(path, "BMP") || !program.start({path}) ||
            !program.waitForMainWindow(true))
            return false;
        std::optional<QPoint> seen;
        return waitUntil(
            [&] {
                const QImage screen = Program::steadyScreenshot();
                for (int y = 0; y < screen.height(); ++y)
                    for (int x = 0; x < screen.width(); ++x)
                        if (screen.pixel(x, y) == qRgb(255, 0, 255)) {
                            origin = QPoint(x, y);
                            return std::exchange(seen, origin) == origin;
                        }
                return false;
            },
            QStringLiteral("the picture on the screen, in its place"));
    }
    // What the screen shows of the picture.
    QImage shown() const {
        return Program::steadyScreenshot().copy(QRect(origin, picture().size()));
    }
    void move(QPoint at) const {
        const QPoint p = origin + at;
        Program::xdotool(
            {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
        QThread::msleep(40);
    }
    // The real mouse: press, travel in steps, release.
    void drag(QPoint from, QPoint to) const {
        move(from);
        Program::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 8; ++step)
            move(from + (to - from) * step / 8);
        Program::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    ::testing::AssertionResult waitForPicture(const QImage& expected, bool equal,
                                              const QString& what) const {
        return waitUntil([&] { return (shown() == expected) == equal; }, what);
    }
};

// Each kind is drawn with the real mouse on the real program, shows on the
// picture, and goes again with one undo.
TEST_F(MarksEndToEnd, EachKindIsDrawnAndUndone) {
    ASSERT_TRUE(openPicture());
    const QImage plain = shown();
    const Stroke strokes[] = {
        {"a", {40, 40}, {200, 150}},   {"l", {40, 200}, {260, 60}},  {"r", {60, 50}, {220, 180}},
        {"e", {60, 50}, {220, 180}},   {"h", {30, 120}, {280, 130}}, {"b", {100, 80}, {200, 160}},
        {"n", {150, 110}, {150, 110}},
    };
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(s.key);
        ASSERT_TRUE(ui.key(QLatin1String(s.key)));
        drag(s.from, s.to);
        EXPECT_TRUE(waitForPicture(plain, false, QStringLiteral("the mark drawn")));
        ASSERT_TRUE(ui.key(QStringLiteral("Escape")));
        ASSERT_TRUE(ui.key(QStringLiteral("ctrl+z")));
        EXPECT_TRUE(waitForPicture(plain, true, QStringLiteral("the mark undone")));
    }
}

// A solid box is selected, moved and deleted with Del, which never asks to
// delete the picture.
TEST_F(MarksEndToEnd, ASelectedMarkMovesAndDelDeletesItAlone) {
    ASSERT_TRUE(openPicture());
    const QImage plain = shown();
    ASSERT_TRUE(ui.key(QStringLiteral("b")));
    drag({100, 80}, {200, 160});
    ASSERT_TRUE(waitUntil([&] { return shown().pixel(150, 120) == qRgb(0, 0, 0); },
                          QStringLiteral("the box drawn, black")));
    ASSERT_TRUE(ui.key(QStringLiteral("Escape")));

    drag({150, 120}, {190, 140}); // select and move by (40, 20)
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage now = shown();
            return now.pixel(230, 170) == qRgb(0, 0, 0) &&
                   now.pixel(110, 90) == plain.pixel(110, 90);
        },
        QStringLiteral("the box moved")));

    ASSERT_TRUE(ui.key(QStringLiteral("Delete")));
    EXPECT_TRUE(waitForPicture(plain, true, QStringLiteral("the box deleted")));
    EXPECT_TRUE(ui.find({QStringLiteral("marked"), QStringLiteral("page tab")}))
        << "the picture's tab stays";
    EXPECT_FALSE(ui.find({QStringLiteral("Yes"), QStringLiteral("push button")}))
        << "nothing asks to delete the picture";
}

} // namespace
