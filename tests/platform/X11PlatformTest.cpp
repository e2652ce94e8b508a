// The X11 screen source against a real X server: the shared test session
// and, for the monitor list, a server of its own.

#include "X11TestSupport.h"

namespace {

// --- Screen pixels --------------------------------------------------------

using X11ScreenSourceTest = X11Test;

// Each case grabs the test window's area into a white-filled image and compares it word for word
// with the pattern the window draws, so any missed row or column shows.
TEST_F(X11ScreenSourceTest, GrabOfATestWindowIsExactInEveryTransfer) {
    TestWindow window(QRect(120, 90, 400, 300), QRect(50, 60, 80, 30));
    ASSERT_TRUE(window.valid()) << window.line().toStdString();
    // The area comes from xwininfo rather than from the requested rectangle; only its size is
    // checked against the request.
    const QRect area = xwininfoRect(window.window);
    ASSERT_EQ(area.size(), QSize(400, 300));

    struct Case {
        const char* name;
        X11ScreenSource::Transfer transfer;
        std::size_t stripLimit;
        bool shared;
        bool prepared = false; // the segment made beforehand, for the whole screen
    };
    const Case cases[] = {
        {"shared memory", X11ScreenSource::Transfer::Automatic, std::size_t(1) << 30, true},
        {"shared memory prepared", X11ScreenSource::Transfer::Automatic, std::size_t(1) << 30, true,
         true},
        {"one request", X11ScreenSource::Transfer::Requests, std::size_t(1) << 30, false},
        // 7 rows a strip: the last strip is a short one.
        {"strips", X11ScreenSource::Transfer::Requests, 400 * 4 * 7, false},
        {"requests prepared", X11ScreenSource::Transfer::Requests, std::size_t(1) << 30, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11ScreenSource source(connection, X11Support::defaultScreenNumber(), c.transfer);
        // In the strips case, 400 * 4 * 7 bytes hold seven rows of 400 four-byte pixels, so 300
        // rows go in 42 strips of 7 plus a last strip of 6. The 1 << 30 limit keeps the other
        // cases to a single request.
        source.setStripLimit(c.stripLimit);
        // Prepared cases set up transfers for the whole desktop first; the grab of the smaller
        // window area must still come out exact.
        if (c.prepared)
            source.prepareGrabs(source.virtualDesktop().size());
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(source.grabInto(image, QPoint(0, 0), area));
        // Automatic is expected to use shared memory here, while Requests is expected not to, even
        // when prepared.
        EXPECT_EQ(source.lastGrabUsedSharedMemory(), c.shared);
        EXPECT_EQ(difference(image, window.picture()), "");
    }
}

TEST_F(X11ScreenSourceTest, FullScreenGrabEqualsImport) {
    TestWindow window(QRect(300, 200, 320, 240), QRect(10, 10, 40, 20));
    ASSERT_TRUE(window.valid());
    auto source = createX11ScreenSource();
    ASSERT_TRUE(source);
    // A small grab first: the full one must then grow the shared memory.
    QImage small(10, 10, QImage::Format_RGB32);
    ASSERT_TRUE(source->grabInto(small, QPoint(), QRect(0, 0, 10, 10)));

    const QRect desktop = source->virtualDesktop();
    const auto grab = [&] {
        QImage image(desktop.size(), QImage::Format_RGB32);
        EXPECT_TRUE(source->grabInto(image, QPoint(), desktop));
        return image;
    };
    // import writes the root window as PNG to standard output. Converting it to Format_RGB32 lets
    // difference() compare it word for word with the grabs.
    const auto import = [] {
        QProcess process;
        process.start(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        process.waitForFinished(30000);
        return QImage::fromData(process.readAllStandardOutput(), "PNG")
            .convertToFormat(QImage::Format_RGB32);
    };
    // The window manager repaints the new window's title bar when it gets
    // the focus; the comparison counts once the screen held still from
    // before import to after it.
    QImage before, theirs, after;
    // Runs up to 10 rounds and stops once the grabs before and after import agree. before is null
    // only before the first round.
    for (int attempt = 0; attempt < 10 && (before.isNull() || !difference(before, after).empty());
         ++attempt) {
        before = grab();
        theirs = import();
        after = grab();
    }
    ASSERT_EQ(difference(before, after), "") << "the screen never held still";
    // lastGrabUsedSharedMemory belongs to X11ScreenSource, hence the cast from the factory's
    // pointer.
    EXPECT_TRUE(static_cast<X11ScreenSource*>(source.get())->lastGrabUsedSharedMemory());
    ASSERT_EQ(theirs.size(), desktop.size());
    EXPECT_EQ(difference(before, theirs), "");
}

TEST_F(X11ScreenSourceTest, GrabsClipToTheScreenAndTheTarget) {
    auto source = createX11ScreenSource();
    ASSERT_TRUE(source);
    const QRect screen = source->virtualDesktop();
    // Xvfb's root is a weave of black and white pixels, so every position
    // of the reference tells.
    QImage reference(screen.size(), QImage::Format_RGB32);
    ASSERT_TRUE(source->grabInto(reference, QPoint(), screen));

    const int w = screen.width(), h = screen.height();
    struct Case {
        const char* name;
        QRect area;
        QPoint at;
        QSize target;
    };
    const Case cases[] = {
        {"off the top left", QRect(-50, -40, 200, 150), QPoint(0, 0), QSize(200, 150)},
        {"off the bottom right", QRect(w - 100, h - 80, 200, 150), QPoint(0, 0), QSize(200, 150)},
        {"larger than the target", QRect(10, 11, 300, 300), QPoint(20, 30), QSize(100, 100)},
        {"placed before the target", QRect(200, 201, 100, 100), QPoint(-30, -20), QSize(100, 100)},
        {"off the screen", QRect(-500, -500, 100, 100), QPoint(0, 0), QSize(100, 100)},
        {"beyond the target", QRect(0, 0, 50, 50), QPoint(100, 0), QSize(100, 100)},
    };
    for (const auto transfer :
         {X11ScreenSource::Transfer::Automatic, X11ScreenSource::Transfer::Requests}) {
        // Each transfer gets its own source on the shared connection, and every case runs under
        // both.
        X11ScreenSource x11(connection, X11Support::defaultScreenNumber(), transfer);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QImage image(c.target, QImage::Format_RGB32);
            image.fill(0xff123456u);
            QImage expected = image;
            // Target (x, y) shows screen point (x, y) - offset. In "placed before the target", at
            // is (-30, -20) and the area's corner is (200, 201), so offset is (-230, -221) and
            // target (0, 0) shows screen (230, 221). Pixels outside the area or the screen keep
            // the 0xff123456 fill.
            const QPoint offset = c.at - c.area.topLeft();
            for (int y = 0; y < c.target.height(); ++y) {
                for (int x = 0; x < c.target.width(); ++x) {
                    const QPoint from = QPoint(x, y) - offset;
                    if (c.area.contains(from) && screen.contains(from))
                        expected.setPixel(x, y, reference.pixel(from));
                }
            }
            // grabInto is expected to succeed even when nothing lands in the target, as in the
            // off-screen and beyond-the-target cases.
            ASSERT_TRUE(x11.grabInto(image, c.at, c.area));
            EXPECT_EQ(difference(image, expected), "");
        }
    }

    // Format_RGB888 has 24-bit pixels, so this grab must be refused.
    QImage other(10, 10, QImage::Format_RGB888);
    EXPECT_FALSE(source->grabInto(other, QPoint(), QRect(0, 0, 10, 10))) << "not a 32-bit image";
}

TEST_F(X11ScreenSourceTest, MonitorsOfTheSessionScreen) {
    auto source = createX11ScreenSource();
    ASSERT_TRUE(source);
    const QString root = run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    // The session's single monitor is expected to match the root window's full size at the origin.
    const QRect screen(0, 0, captureInt(root, QStringLiteral("Width:\\s+(\\d+)")),
                       captureInt(root, QStringLiteral("Height:\\s+(\\d+)")));
    EXPECT_EQ(source->monitors(), QList<QRect>{screen});
    EXPECT_EQ(source->virtualDesktop(), screen);
}

// A server of its own with Xinerama joining two X screens: RandR knows only
// the first.  Xvfb puts every screen at the origin of the joint root.
TEST(X11Monitors, XineramaScreensOfTwoXScreens) {
    QProcess server;
    // -displayfd 1 makes Xvfb print its chosen display number on standard output. The loop reads
    // until a newline arrives, 15 seconds pass or the server exits.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("+xinerama"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24"),
                  QStringLiteral("-screen"), QStringLiteral("1"), QStringLiteral("640x480x24"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (!number.contains('\n') && timer.elapsed() < 15000 &&
           server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start";
    const QByteArray display = ':' + number.trimmed();

    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    // Both Xinerama screens sit at the origin, so two rectangles of the two sizes come back.
    // Asking about X screen 1 yields none.
    EXPECT_EQ(x11Monitors(connection),
              (QList<QRect>{QRect(0, 0, 800, 600), QRect(0, 0, 640, 480)}));
    EXPECT_EQ(x11Monitors(connection, 1), QList<QRect>()) << "one joint screen only";
    {
        // The source lives in its own scope so that it is destroyed before xcb_disconnect releases
        // the connection it was given.
        X11ScreenSource source(connection, 0);
        EXPECT_EQ(source.virtualDesktop(), QRect(0, 0, 800, 600));
    }
    xcb_disconnect(connection);
    server.terminate();
    // terminate asks the server to stop; kill follows only if it has not exited within 5 seconds.
    if (!server.waitForFinished(5000))
        server.kill();
}

} // namespace
