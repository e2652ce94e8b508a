#include "capture/ScreenGrabber.h"

#include "platform/ScreenSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <set>

namespace {

// A screen whose every pixel tells where it came from: red and green are
// the screen coordinates + 128, blue the number of the grabInto call (from
// 1), so a test sees both the place and which copy put a pixel there.
// Copied pixels are never black.
class FakeScreen : public ScreenSource {
public:
    QList<QRect> screens;
    QRect desktop;
    std::set<int> failingCalls; // these calls read nothing and say so
    struct Call {
        QPoint at;
        QRect area;
    };
    QList<Call> calls;
    std::optional<PointerImage> pointer;

    QList<QRect> monitors() const override { return screens; }
    std::optional<PointerImage> pointerImage() override { return pointer; }
    QRect virtualDesktop() const override { return desktop; }

    bool grabInto(QImage& target, const QPoint& at, const QRect& area) override {
        calls.append({at, area});
        const int call = int(calls.size());
        if (failingCalls.count(call))
            return false;
        EXPECT_EQ(target.format(), QImage::Format_RGB32);
        const QRect readable = area & desktop;
        for (int y = readable.top(); y <= readable.bottom(); ++y)
            for (int x = readable.left(); x <= readable.right(); ++x) {
                const QPoint to = at + QPoint(x, y) - area.topLeft();
                if (target.rect().contains(to))
                    target.setPixel(to, screenPixel(x, y, call));
            }
        return true;
    }

    static QRgb screenPixel(int x, int y, int call) { return qRgb(x + 128, y + 128, call); }
};

constexpr QRgb black = 0xff000000;

class ScreenGrabTest : public ::testing::Test {
protected:
    FakeScreen screen;
    ScreenGrabber grab{screen};
    QTemporaryDir folder;

    QRgb at(int x, int y) const { return grab.bitmap().pixel(x, y); }
    // The screen pixel the picture should show at (x, y), from call `call`.
    QRgb desktopPixel(int x, int y, int call) const {
        return FakeScreen::screenPixel(x + screen.desktop.left(), y + screen.desktop.top(), call);
    }
};

TEST_F(ScreenGrabTest, MonitorLeftOfThePrimaryStartsThePicture) {
    // The primary first, the secondary left of it and 10 pixels lower.
    screen.screens = {QRect(0, 0, 60, 40), QRect(-40, 10, 40, 30)};
    screen.desktop = QRect(-40, 0, 100, 40);
    grab.grabDesktop();

    ASSERT_TRUE(grab.hasBitmap());
    EXPECT_EQ(grab.bitmap().size(), QSize(100, 40));
    EXPECT_EQ(grab.bitmap().format(), QImage::Format_RGB32);
    EXPECT_EQ(grab.monitors(), screen.screens);
    ASSERT_EQ(screen.calls.size(), 2);
    EXPECT_EQ(screen.calls[0].at, QPoint(40, 0));
    EXPECT_EQ(screen.calls[0].area, QRect(0, 0, 60, 40));
    EXPECT_EQ(screen.calls[1].at, QPoint(0, 10));
    EXPECT_EQ(screen.calls[1].area, QRect(-40, 10, 100, 30));

    EXPECT_EQ(at(0, 10), FakeScreen::screenPixel(-40, 10, 2)) << "secondary at x = 0";
    EXPECT_EQ(at(39, 39), FakeScreen::screenPixel(-1, 39, 2));
    EXPECT_EQ(at(40, 0), FakeScreen::screenPixel(0, 0, 1)) << "primary after it";
    EXPECT_EQ(at(99, 9), FakeScreen::screenPixel(59, 9, 1));
    // The secondary's copy runs on to the desktop's bottom-right corner and
    // so overwrites the primary's lower part.
    EXPECT_EQ(at(99, 39), FakeScreen::screenPixel(59, 39, 2));
    // Above the secondary nothing was copied.
    EXPECT_EQ(at(0, 0), black);
    EXPECT_EQ(at(39, 9), black);
}

TEST_F(ScreenGrabTest, LaterMonitorsOverwriteEarlierOnesAndGapsStayBlack) {
    // Two monitors showing the same picture, then one overlapping their
    // right part; nothing at all in the top-left corner.
    screen.screens = {QRect(10, 5, 30, 20), QRect(10, 5, 30, 20), QRect(25, 0, 25, 25)};
    screen.desktop = QRect(10, 0, 40, 25);
    grab.grabDesktop();
    ASSERT_EQ(grab.bitmap().size(), QSize(40, 25));

    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) {
            QRgb expected = black;
            if (x >= 15)
                expected = desktopPixel(x, y, 3);
            else if (y >= 5)
                expected = desktopPixel(x, y, 2);
            ASSERT_EQ(at(x, y), expected) << x << ", " << y;
        }
}

TEST_F(ScreenGrabTest, MonitorThatCannotBeReadIsSkipped) {
    screen.screens = {QRect(0, 0, 20, 10), QRect(20, 0, 20, 10), QRect(0, 10, 40, 10)};
    screen.desktop = QRect(0, 0, 40, 20);
    screen.failingCalls = {2};
    grab.grabDesktop();

    ASSERT_TRUE(grab.hasBitmap());
    EXPECT_EQ(screen.calls.size(), 3) << "the monitors after the failed one are still read";
    EXPECT_EQ(at(30, 5), desktopPixel(30, 5, 1)) << "the first copy stays where the second failed";
    EXPECT_EQ(at(30, 15), desktopPixel(30, 15, 3));
}

TEST_F(ScreenGrabTest, MonitorsBeyondTheTableAreStillInThePicture) {
    // A staircase rising to the right: monitor i alone reaches the strip
    // right of its left edge and above the next lower monitor's top.
    constexpr int count = ScreenGrabber::MaxMonitors + 2;
    for (int i = 0; i < count; ++i)
        screen.screens << QRect(4 * i, 3 * (count - 1 - i), 4, 3);
    screen.desktop = QRect(0, 0, 4 * count, 3 * count);
    grab.grabDesktop();

    EXPECT_EQ(grab.monitors(), screen.screens.mid(0, ScreenGrabber::MaxMonitors));
    EXPECT_EQ(screen.calls.size(), count);
    for (int i = 0; i < count; ++i) {
        const int x = 4 * i, y = 3 * (count - 1 - i);
        EXPECT_EQ(at(x, y), desktopPixel(x, y, i + 1)) << "monitor " << i;
    }
    EXPECT_EQ(at(0, 0), black);

    // A smaller desktop afterwards leaves no stale monitors behind.
    screen.screens = {QRect(0, 0, 8, 6)};
    screen.desktop = screen.screens[0];
    grab.grabDesktop();
    EXPECT_EQ(grab.monitors(), screen.screens);
    EXPECT_EQ(grab.bitmap().size(), QSize(8, 6));
}

TEST_F(ScreenGrabTest, AreaGrabCopiesFromItsStartAndLeavesTheUnreadableBlack) {
    screen.desktop = QRect(-40, 0, 100, 40);
    // Five columns left of the screen, five rows below it.
    const QRect area(-45, 30, 20, 15);
    grab.grabArea(area);

    ASSERT_TRUE(grab.hasBitmap());
    EXPECT_EQ(grab.bitmap().size(), QSize(20, 15));
    EXPECT_EQ(grab.bitmap().format(), QImage::Format_RGB32);
    ASSERT_EQ(screen.calls.size(), 1);
    EXPECT_EQ(screen.calls[0].at, QPoint(0, 0));
    EXPECT_EQ(screen.calls[0].area, QRect(-45, 30, 20, 15));
    EXPECT_EQ(at(5, 0), FakeScreen::screenPixel(-40, 30, 1));
    EXPECT_EQ(at(19, 9), FakeScreen::screenPixel(-26, 39, 1));
    EXPECT_EQ(at(4, 0), black);
    EXPECT_EQ(at(19, 10), black);

    screen.failingCalls = {2};
    grab.grabArea(area);
    EXPECT_TRUE(grab.hasBitmap()) << "a failed read still gives a (black) bitmap";
    EXPECT_EQ(at(5, 0), black);

    grab.releaseBitmap();
    EXPECT_FALSE(grab.hasBitmap());
    EXPECT_TRUE(grab.bitmap().isNull());
}

// The pointer lands where it was on the screen, in desktop and area grabs
// alike, blended by its own transparency, and only when asked for.
TEST_F(ScreenGrabTest, PointerIsPaintedAtItsPlaceOnlyWhenAskedFor) {
    screen.desktop = QRect(-40, 0, 100, 40);
    screen.screens = {screen.desktop};
    QImage arrow(4, 3, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(qRgb(255, 0, 0));
    arrow.setPixel(0, 0, 0);          // transparent
    arrow.setPixel(1, 0, 0x80800000); // half red, premultiplied
    screen.pointer = PointerImage{arrow, QPoint(-38, 5)};

    grab.grabDesktop();
    EXPECT_EQ(at(3, 6), desktopPixel(3, 6, 1)) << "off unless asked for";

    grab.setIncludePointer(true);
    grab.grabDesktop();
    EXPECT_EQ(at(2, 5), desktopPixel(2, 5, 2)) << "transparent pixels leave the screen";
    EXPECT_EQ(at(2, 6), qRgb(255, 0, 0));
    EXPECT_EQ(at(5, 7), qRgb(255, 0, 0));
    EXPECT_EQ(at(6, 7), desktopPixel(6, 7, 2)) << "right of the pointer";
    const QRgb under = desktopPixel(3, 5, 2);
    EXPECT_NEAR(qRed(at(3, 5)), 0x80 + qRed(under) * 0x7f / 255, 1);
    EXPECT_NEAR(qGreen(at(3, 5)), qGreen(under) * 0x7f / 255, 1);

    // An area that holds only part of the pointer.
    grab.grabArea(QRect(-36, 6, 5, 5));
    EXPECT_EQ(at(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(at(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(at(2, 0), FakeScreen::screenPixel(-34, 6, 3));
    EXPECT_EQ(at(0, 2), FakeScreen::screenPixel(-36, 8, 3));

    screen.pointer.reset(); // a platform that cannot tell
    grab.grabArea(QRect(-40, 0, 10, 10));
    EXPECT_EQ(at(2, 6), FakeScreen::screenPixel(-38, 6, 4));
}

// A grab into the frame prepared in the background shows what a grab into
// a new one shows, black gaps included, and the picture keeps its pixels
// when the next frame is prepared.
TEST_F(ScreenGrabTest, PreparedFrameGivesTheSamePictureAndStaysWithIt) {
    screen.screens = {QRect(10, 5, 30, 20), QRect(25, 0, 25, 25)};
    screen.desktop = QRect(10, 0, 40, 25);
    FakeScreen fresh = screen;
    ScreenGrabber unprepared(fresh);
    unprepared.grabDesktop();

    grab.prepareNextFrame();
    grab.grabDesktop();
    const QImage picture = grab.bitmap();
    EXPECT_EQ(picture, unprepared.bitmap());
    EXPECT_EQ(picture.pixel(0, 0), black);
    grab.releaseBitmap();
    grab.prepareNextFrame();
    EXPECT_EQ(picture, unprepared.bitmap());

    // A window most of the desktop's size, partly off the screen, also
    // takes the prepared frame; what it cannot read stays black.
    grab.grabArea(QRect(0, 0, 38, 25));
    EXPECT_EQ(at(9, 10), black);
    EXPECT_EQ(at(10, 10), FakeScreen::screenPixel(10, 10, 3));
    EXPECT_EQ(grab.bitmap().bytesPerLine(), 38 * 4);
}

TEST_F(ScreenGrabTest, SavedBitmapReadsBackWithTheSamePixels) {
    screen.desktop = QRect(0, 0, 50, 30);
    // Rows of a BMP are padded; an odd width shows mistakes.
    grab.grabArea(QRect(3, 4, 17, 9));
    const QString fileName = folder.filePath(QStringLiteral("grab.bmp"));
    grab.saveBitmap(fileName);

    QImage read(fileName, "BMP");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), grab.bitmap());
}

TEST_F(ScreenGrabTest, EmptyGrabSavesABitmapOfNoPixels) {
    screen.desktop = QRect(0, 0, 50, 30);
    for (const QSize size : {QSize(0, 10), QSize(10, 0), QSize(0, 0)}) {
        SCOPED_TRACE(size.width() * 100 + size.height());
        grab.grabArea(QRect(QPoint(0, 0), size));
        EXPECT_TRUE(grab.hasBitmap());
        EXPECT_TRUE(grab.bitmap().isNull());

        const QString fileName = folder.filePath(QStringLiteral("empty.bmp"));
        QFile::remove(fileName);
        grab.saveBitmap(fileName);
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.size(), 54);
        const char* p = bytes.constData();
        EXPECT_EQ(bytes.left(2), "BM");
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 2), 54u);  // file size
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 10), 54u); // pixels start
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 14), 40u); // header size
        EXPECT_EQ(qFromLittleEndian<qint32>(p + 18), 0);    // width
        EXPECT_EQ(qFromLittleEndian<qint32>(p + 22), 0);    // height
        EXPECT_EQ(qFromLittleEndian<quint16>(p + 26), 1);   // planes
        EXPECT_EQ(qFromLittleEndian<quint16>(p + 28), 24);  // bits per pixel
        EXPECT_EQ(qFromLittleEndian<quint32>(p + 30), 0u);  // no compression
    }
    EXPECT_TRUE(screen.calls.isEmpty()) << "nothing to read for no pixels";
}

TEST_F(ScreenGrabTest, EmptyDesktopStillHoldsABitmap) {
    grab.grabDesktop();
    EXPECT_TRUE(grab.hasBitmap());
    EXPECT_TRUE(grab.bitmap().isNull());
    EXPECT_TRUE(grab.monitors().isEmpty());
}

TEST_F(ScreenGrabTest, SaveWritesNothingWithoutANameOrABitmapAndNothingOnFailure) {
    screen.desktop = QRect(0, 0, 10, 10);
    grab.grabArea(QRect(0, 0, 5, 5));
    grab.saveBitmap(QString()); // no name
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    const QString missing = folder.filePath(QStringLiteral("missing/grab.bmp"));
    grab.saveBitmap(missing);
    EXPECT_FALSE(QFile::exists(missing));

    // A name made beforehand (an empty placeholder) does not survive a save
    // that writes no bitmap, so it cannot pass for a grab.
    const QString placeholderName = folder.filePath(QStringLiteral("placeholder.bmp"));
    QFile placeholder(placeholderName);
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
    placeholder.close();
    grab.releaseBitmap();
    grab.saveBitmap(placeholderName);
    EXPECT_FALSE(QFile::exists(placeholderName));
}

} // namespace
