/*
 * Checks the Wayland capture pieces through their static helpers and through shooters injected as
 * lambdas. Platform detection is fed Qt's platform name together with the Wayland and X display
 * values. The hot key test checks how triggers are spelled for the portal and how shortcut ids are
 * parsed back. The screen source tests use pictures from numbered(), where each pixel encodes its
 * own position, so a copied pixel shows where it came from. Counters in the shooters show which
 * way of taking the desktop ran and how often. The portal answer test writes real files into a
 * temporary directory.
 */
#include "platform/CapturePlatform.h"
#include "platform/PortalGlobalHotKeys.h"
#include "platform/PortalScreenshot.h"
#include "platform/WaylandScreenSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Kind = CapturePlatform::Kind;

// Each row gives Qt's platform name, the Wayland display, the X display and the expected kind. A
// nonempty platform name decides alone: xcb gives X11 even with a Wayland display, and offscreen
// gives None. With an empty name, a set X display wins over Wayland, as the fourth and fifth rows
// show.
TEST(CapturePlatformTest, QtsPlatformDecidesAndTheEnvironmentOnlyWithoutIt) {
    const struct {
        const char* platform;
        const char* wayland;
        const char* display;
        Kind kind;
    } cases[] = {
        {"wayland", "wayland-0", "", Kind::Wayland},
        {"wayland-egl", "wayland-0", ":0", Kind::Wayland},
        {"xcb", "wayland-0", ":0", Kind::X11}, // XWayland when asked for
        {"", "wayland-0", "", Kind::Wayland},
        {"", "wayland-0", ":0", Kind::X11},
        {"offscreen", "wayland-0", "", Kind::None},
        {"", "", "", Kind::None},
    };
    // The streamed values label a failing row, which EXPECT_EQ inside a loop would not otherwise
    // identify.
    for (const auto& c : cases)
        EXPECT_EQ(CapturePlatform::kindOf(QLatin1String(c.platform), c.wayland, c.display), c.kind)
            << c.platform << " / " << c.wayland << " / " << c.display;
}

// Modifiers come first, in CTRL, ALT, SHIFT order, and a letter is upper-cased, so 'p' becomes P.
// An empty trigger means the key has no name for the portal and is left out.
TEST(PortalGlobalHotKeysTest, TriggersAreSpelledForThePortal) {
    const struct {
        quint32 keysym;
        Qt::KeyboardModifiers modifiers;
        const char* trigger;
    } cases[] = {
        {0xffbe, Qt::ControlModifier, "CTRL+F1"},
        {0xffc9, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "CTRL+ALT+SHIFT+F12"},
        {'p', Qt::ControlModifier | Qt::ShiftModifier, "CTRL+SHIFT+P"},
        {0xff63, Qt::AltModifier, "ALT+Insert"},
        {0x20, Qt::ControlModifier, "CTRL+space"},
        {0xff61, Qt::NoModifier, "Print"},
        {0xfe03, Qt::ControlModifier, ""}, // no name: not offered at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalGlobalHotKeys::triggerOf(c.keysym, c.modifiers), QLatin1String(c.trigger));
    // Only the number after a hotkey- prefix counts: hotkey-2 gives 2, while a nonnumeric tail or
    // another prefix gives -1.
    EXPECT_EQ(PortalGlobalHotKeys::idOf(QStringLiteral("hotkey-2")), 2);
    EXPECT_EQ(PortalGlobalHotKeys::idOf(QStringLiteral("hotkey-x")), -1);
    EXPECT_EQ(PortalGlobalHotKeys::idOf(QStringLiteral("other-2")), -1);
}

// Red and green are x and y modulo 256, and blue is 16 times x/256 plus y/256, so pixels stay
// distinct below 4096 in each direction. For example, (260, 10) gets red 4, green 10 and blue 16.
QImage numbered(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

TEST(WaylandScreenSourceTest, AreasComeOutOfTheDesktopPictureClippedToIt) {
    const QImage shot = numbered(QSize(300, 200));
    const QRect desktop(-100, 0, 300, 200); // a monitor left of the primary
    QImage target(80, 60, QImage::Format_RGB32);
    target.fill(Qt::magenta);
    // 20 columns hang over the left edge of the desktop.
    WaylandScreenSource::copyArea(shot, desktop, target, QPoint(0, 0), QRect(-120, 10, 80, 60));
    EXPECT_EQ(target.pixel(19, 0), QColor(Qt::magenta).rgb()) << "off the desktop: untouched";
    // Target column 20 is desktop x -100, the picture's first column, and target row 0 is desktop
    // y 10. At the far corner, x is -120 + 79 = -41, which lies 59 columns into the picture, and y
    // is 10 + 59 = 69.
    EXPECT_EQ(target.pixel(20, 0), shot.pixel(0, 10));
    EXPECT_EQ(target.pixel(79, 59), shot.pixel(59, 69));
}

TEST(WaylandScreenSourceTest, AScaledDesktopPictureIsFittedToTheLayout) {
    const QImage shot = numbered(QSize(400, 200)).scaled(800, 400); // 2x, in 2x2 blocks
    QImage target(100, 50, QImage::Format_RGB32);
    WaylandScreenSource::copyArea(shot, QRect(0, 0, 400, 200), target, QPoint(0, 0),
                                  QRect(100, 50, 100, 50));
    // Smoothing may blend a block with its neighbour, one step away.
    const auto near = [](QRgb a, QRgb b) {
        // Allows a difference of one in each channel, which covers a blend of neighbouring
        // numbered() pixels.
        return qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1 &&
               qAbs(qBlue(a) - qBlue(b)) <= 1;
    };
    // The layout area starting at (100, 50) maps to picture point (200, 100) at the 2x scale. The
    // target's last pixel (99, 49) maps to about (398, 198).
    EXPECT_TRUE(near(target.pixel(0, 0), shot.pixel(200, 100)));
    EXPECT_TRUE(near(target.pixel(99, 49), shot.pixel(398, 198)));
    // A 1:1 cut would put picture pixel (199, 99) here, which lies in the same 2x2 block as (198,
    // 98).
    EXPECT_FALSE(near(target.pixel(99, 49), shot.pixel(198, 98))) << "not cut 1:1";
}

struct Counter {
    int calls = 0;
};

// Builds a named shooter whose callable increments count.calls and returns the fixed shot. count
// is captured by reference, so the Counter must outlive the source that calls it.
DesktopShooter shooter(const QString& name, Counter& count, DesktopShot shot) {
    return {name, [&count, shot] {
                ++count.calls;
                return shot;
            }};
}

TEST(WaylandScreenSourceTest, TheFirstWayThatWorksGivesThePictureForAllMonitors) {
    Counter portal, grim;
    WaylandScreenSource source(
        {shooter(QStringLiteral("portal"), portal, DesktopShot::unavailable(QStringLiteral("x"))),
         shooter(QStringLiteral("grim"), grim, DesktopShot::taken(numbered(QSize(200, 100))))});
    // Two side-by-side 100x100 monitors are both covered by grim's single 200x100 picture, which
    // is used after the portal answers unavailable.
    source.setMonitors({QRect(0, 0, 100, 100), QRect(100, 0, 100, 100)});
    QImage target(200, 100, QImage::Format_RGB32);
    ASSERT_TRUE(source.grabInto(target, QPoint(0, 0), QRect(0, 0, 100, 100)));
    // The second monitor reuses the picture taken for the first, so grim.calls stays at 1.
    ASSERT_TRUE(source.grabInto(target, QPoint(100, 0), QRect(100, 0, 100, 100)));
    EXPECT_EQ(target, numbered(QSize(200, 100)));
    EXPECT_EQ(grim.calls, 1) << "one picture for the monitors of one capture";
    // The error is expected to be empty even though the portal way was unavailable before grim
    // succeeded.
    EXPECT_EQ(source.lastError(), QString());
}

TEST(WaylandScreenSourceTest, ACancelStopsAndNoWayAtAllSaysWhy) {
    Counter portal, grim;
    WaylandScreenSource cancelled(
        {shooter(QStringLiteral("portal"), portal, DesktopShot::cancelled(QStringLiteral("no"))),
         shooter(QStringLiteral("grim"), grim, DesktopShot::taken(numbered(QSize(10, 10))))});
    cancelled.setMonitors({QRect(0, 0, 10, 10)});
    QImage target(10, 10, QImage::Format_RGB32);
    // A cancelled answer fails the grab at once, and the later grim shooter is never tried.
    EXPECT_FALSE(cancelled.grabInto(target, QPoint(), QRect(0, 0, 10, 10)));
    bool wasCancelled = false;
    EXPECT_FALSE(cancelled.lastError(&wasCancelled).isEmpty());
    EXPECT_TRUE(wasCancelled);
    EXPECT_EQ(grim.calls, 0) << "the user's no is not overruled";

    // With no ways at all, the error mentions grim, and wasCancelled, which was left true by the
    // check above, is expected to be written back as false.
    WaylandScreenSource none({});
    none.setMonitors({QRect(0, 0, 10, 10)});
    EXPECT_FALSE(none.grabInto(target, QPoint(), QRect(0, 0, 10, 10)));
    EXPECT_TRUE(none.lastError(&wasCancelled).contains(QStringLiteral("grim")));
    EXPECT_FALSE(wasCancelled);
}

// Each folder gets a freshly saved 30x20 image, and both must read back as Taken with that size.
TEST(PortalScreenshotTest, TheAnswersFileIsReadAndRemovedOnlyFromASharedFolder) {
    QTemporaryDir root;
    const QString shared = root.filePath(QStringLiteral("shared"));
    const QString own = root.filePath(QStringLiteral("own"));
    QDir().mkpath(shared);
    QDir().mkpath(own);
    QFile::setPermissions(shared,
                          QFileDevice::Permissions(0x7777)); // like /tmp, less the sticky bit
    QFile::setPermissions(own,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString& folder : {shared, own}) {
        const QString file = folder + QStringLiteral("/out.png");
        ASSERT_TRUE(numbered(QSize(30, 20)).save(file));
        const DesktopShot shot = PortalScreenshot::readAnswer(QUrl::fromLocalFile(file).toString());
        ASSERT_EQ(shot.status, DesktopShot::Status::Taken);
        EXPECT_EQ(shot.image.size(), QSize(30, 20));
        // The file is expected to remain only in the owner-only folder; the one in the shared
        // folder is removed after reading.
        EXPECT_EQ(QFile::exists(file), folder == own) << qPrintable(folder);
    }
    // A URL that is not a local file and a local file that does not exist both come back
    // Unavailable.
    EXPECT_EQ(PortalScreenshot::readAnswer(QStringLiteral("https://example.org/a.png")).status,
              DesktopShot::Status::Unavailable);
    EXPECT_EQ(
        PortalScreenshot::readAnswer(QUrl::fromLocalFile(own + "/gone.png").toString()).status,
        DesktopShot::Status::Unavailable);
}

} // namespace
