// The X11 platform layer against a real X server: the shared test session
// (Xvfb, openbox, trayer) and, for the monitor list, a server of its own.

#include "TestEnvironment.h"
#include "TestPattern.h"
#include "WaitFor.h"
#include "platform/X11GlobalHotKeys.h"
#include "platform/X11ScreenSource.h"
#include "platform/X11Support.h"
#include "platform/X11WindowSystem.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr quint32 XK_F1 = 0xffbe;
constexpr quint32 XK_F2 = 0xffbf;

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void xdotool(const QStringList& arguments) {
    int exitCode = 0;
    run(QStringLiteral("xdotool"), arguments, &exitCode);
    ASSERT_EQ(exitCode, 0) << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString();
}

int captureInt(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toInt(nullptr, 0) : -1;
}

// Empty when the 32-bit pictures hold the same words, alpha included
// (Format_RGB32 wants 0xFF there), else the first difference.  QImage's ==
// would also compare colour spaces, which a PNG sets.
std::string difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.depth() != 32 || b.depth() != 32)
        return "sizes or depths differ";
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] != lb[x]) {
                return QStringLiteral("at %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(la[x], 8, 16, QLatin1Char('0'))
                    .arg(lb[x], 8, 16, QLatin1Char('0'))
                    .toStdString();
            }
        }
    }
    return {};
}

// The window's area on the screen as xwininfo sees it.
QRect xwininfoRect(quint32 window) {
    const QString info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    return QRect(captureInt(info, QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")),
                 captureInt(info, QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")),
                 captureInt(info, QStringLiteral("Width:\\s+(\\d+)")),
                 captureInt(info, QStringLiteral("Height:\\s+(\\d+)")));
}

quint32 xwininfoParent(quint32 window) {
    const QString info =
        run(QStringLiteral("xwininfo"),
            {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(window)});
    return quint32(captureInt(info, QStringLiteral("Parent window id: (0x[0-9a-f]+)")));
}

// left, right, top, bottom, as the window manager published them.
QList<int> frameExtents(quint32 window) {
    const QString text =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(text);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
            match.captured(4).toInt()};
}

// A helper program that prints one line when it is ready and runs until
// stopped.
class Helper {
public:
    Helper(const QString& program, const QStringList& arguments) {
        m_process.start(program, arguments);
        QElapsedTimer timer;
        timer.start();
        while (!m_line.contains(QLatin1Char('\n')) && timer.elapsed() < 15000 &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_line += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        }
        m_line += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_line = m_line.trimmed();
    }
    ~Helper() { stop(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    const QString& line() const { return m_line; }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_line;
};

// pv-testwindow: its picture is TestPattern's.
class TestWindow : public Helper {
public:
    TestWindow(const QRect& where, const QRect& child,
               const QString& title = QStringLiteral("pv test"))
        : Helper(QStringLiteral(PV_TESTWINDOW),
                 {QString::number(where.x()), QString::number(where.y()),
                  QString::number(where.width()), QString::number(where.height()),
                  QString::number(child.x()), QString::number(child.y()),
                  QString::number(child.width()), QString::number(child.height()), title})
        , size(where.size())
        , childArea(child) {
        window = quint32(captureInt(line(), QStringLiteral("window=(\\d+)")));
        this->child = quint32(captureInt(line(), QStringLiteral("child=(\\d+)")));
    }
    bool valid() const { return window != quint32(-1) && child != quint32(-1); }

    // The picture the window shows, child included.
    QImage picture() const {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const quint32 colour = childArea.contains(x, y)
                                           ? TestPattern::Button
                                           : TestPattern::pixel(x, y, size.width(), size.height());
                image.setPixel(x, y, 0xff000000u | colour);
            }
        }
        return image;
    }

    quint32 window = 0;
    quint32 child = 0;
    QSize size;
    QRect childArea;
};

QString grabKeyProgram() {
    return QStringLiteral(PV_GRABKEY);
}

// Every X error Qt reports is a request of ours that went wrong unchecked.
class XErrorWatch {
public:
    XErrorWatch() {
        s_errors.clear();
        // Qt reports X errors as debug messages of its xcb category.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.debug=true"));
        m_previous = qInstallMessageHandler(&XErrorWatch::handle);
    }
    ~XErrorWatch() { qInstallMessageHandler(m_previous); }
    QStringList errors() {
        // An error comes back after the requests sent before a round trip
        // on the same connection, and reaches the handler with the events.
        if (xcb_connection_t* c = X11Support::qtConnection())
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        (void)staysTrue([] { return s_errors.isEmpty(); }, QStringLiteral("free of X errors"));
        return s_errors;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains(QLatin1String("XCB error"), Qt::CaseInsensitive))
            s_errors << message;
    }
    static inline QStringList s_errors;
    QtMessageHandler m_previous = nullptr;
};

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
        connection = X11Support::qtConnection();
        ASSERT_NE(connection, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(watch.errors().join(QLatin1Char('\n')).toStdString(), "");
    }

    xcb_connection_t* connection = nullptr;
    XErrorWatch watch;
};

// --- Screen pixels --------------------------------------------------------

using X11ScreenSourceTest = X11Test;

TEST_F(X11ScreenSourceTest, GrabOfATestWindowIsExactInEveryTransfer) {
    TestWindow window(QRect(120, 90, 400, 300), QRect(50, 60, 80, 30));
    ASSERT_TRUE(window.valid()) << window.line().toStdString();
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
        source.setStripLimit(c.stripLimit);
        if (c.prepared)
            source.prepareGrabs(source.virtualDesktop().size());
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(source.grabInto(image, QPoint(0, 0), area));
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
    for (int attempt = 0; attempt < 10 && (before.isNull() || !difference(before, after).empty());
         ++attempt) {
        before = grab();
        theirs = import();
        after = grab();
    }
    ASSERT_EQ(difference(before, after), "") << "the screen never held still";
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
        X11ScreenSource x11(connection, X11Support::defaultScreenNumber(), transfer);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QImage image(c.target, QImage::Format_RGB32);
            image.fill(0xff123456u);
            QImage expected = image;
            const QPoint offset = c.at - c.area.topLeft();
            for (int y = 0; y < c.target.height(); ++y) {
                for (int x = 0; x < c.target.width(); ++x) {
                    const QPoint from = QPoint(x, y) - offset;
                    if (c.area.contains(from) && screen.contains(from))
                        expected.setPixel(x, y, reference.pixel(from));
                }
            }
            ASSERT_TRUE(x11.grabInto(image, c.at, c.area));
            EXPECT_EQ(difference(image, expected), "");
        }
    }

    QImage other(10, 10, QImage::Format_RGB888);
    EXPECT_FALSE(source->grabInto(other, QPoint(), QRect(0, 0, 10, 10))) << "not a 32-bit image";
}

TEST_F(X11ScreenSourceTest, MonitorsOfTheSessionScreen) {
    auto source = createX11ScreenSource();
    ASSERT_TRUE(source);
    const QString root = run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRect screen(0, 0, captureInt(root, QStringLiteral("Width:\\s+(\\d+)")),
                       captureInt(root, QStringLiteral("Height:\\s+(\\d+)")));
    EXPECT_EQ(source->monitors(), QList<QRect>{screen});
    EXPECT_EQ(source->virtualDesktop(), screen);
}

// A server of its own with Xinerama joining two X screens: RandR knows only
// the first.  Xvfb puts every screen at the origin of the joint root.
TEST(X11Monitors, XineramaScreensOfTwoXScreens) {
    QProcess server;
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
    EXPECT_EQ(x11Monitors(connection),
              (QList<QRect>{QRect(0, 0, 800, 600), QRect(0, 0, 640, 480)}));
    EXPECT_EQ(x11Monitors(connection, 1), QList<QRect>()) << "one joint screen only";
    {
        X11ScreenSource source(connection, 0);
        EXPECT_EQ(source.virtualDesktop(), QRect(0, 0, 800, 600));
    }
    xcb_disconnect(connection);
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
}

// --- Hot keys ---------------------------------------------------------------

// A lock key switched on for a while; the session gets it back as it was.
class LockKeyOn {
public:
    explicit LockKeyOn(const QString& key)
        : m_key(key) {
        if (!m_key.isEmpty())
            xdotool({QStringLiteral("key"), m_key});
    }
    ~LockKeyOn() {
        if (!m_key.isEmpty())
            xdotool({QStringLiteral("key"), m_key});
    }

private:
    QString m_key;
};

bool lockIsOn(const QString& name) {
    const QString state = run(QStringLiteral("xset"), {QStringLiteral("q")});
    return QRegularExpression(name + QStringLiteral(":\\s+on")).match(state).hasMatch();
}

QList<int> pressed(QSignalSpy& spy, const QString& keys) {
    xdotool({QStringLiteral("key"), keys});
    // Waits for the first id (or in vain, when none is to come), then for
    // any that should not come, until the server has handled the stroke.
    (void)waitUntil([&spy] { return !spy.isEmpty(); }, QStringLiteral("a hot key"), 3000);
    const qsizetype first = spy.size();
    (void)staysTrue([&] { return spy.size() == first; }, QStringLiteral("one hot key a stroke"));
    QList<int> ids;
    for (const QList<QVariant>& arguments : std::as_const(spy))
        ids << arguments.at(0).toInt();
    spy.clear();
    return ids;
}

using X11HotKeysTest = X11Test;

TEST_F(X11HotKeysTest, PressFiresItsIdWhateverTheLockKeys) {
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier));
    ASSERT_TRUE(keys->registerKey(2, XK_F2, Qt::ControlModifier | Qt::ShiftModifier));
    QSignalSpy spy(keys.get(), &GlobalHotKeys::activated);

    struct Case {
        const char* lockKey;
        const char* lockName;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"Num_Lock", "Num Lock"}, Case{"Caps_Lock", "Caps Lock"}}) {
        SCOPED_TRACE(c.lockKey);
        LockKeyOn lock(QString::fromLatin1(c.lockKey));
        if (*c.lockName) {
            ASSERT_TRUE(lockIsOn(QString::fromLatin1(c.lockName)));
        }
        EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+F1")), QList<int>{1});
        EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+shift+F2")), QList<int>{2});
    }
    // Another combination of the same key is not ours.
    EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+alt+F1")), QList<int>());
}

TEST_F(X11HotKeysTest, FiresWhileOneOfOurWindowsHasTheFocus) {
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->registerKey(7, XK_F1, Qt::ControlModifier));
    QSignalSpy spy(keys.get(), &GlobalHotKeys::activated);

    // Counts the F1 events that reach it: none may, the stroke is ours.
    class Widget : public QWidget {
    public:
        int f1Events = 0;

    protected:
        void keyPressEvent(QKeyEvent* event) override { f1Events += event->key() == Qt::Key_F1; }
        void keyReleaseEvent(QKeyEvent* event) override { f1Events += event->key() == Qt::Key_F1; }
    } widget;
    widget.setGeometry(700, 300, 200, 150);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(widget.winId())});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));

    EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+F1")), QList<int>{7});
    EXPECT_EQ(widget.f1Events, 0);
}

TEST_F(X11HotKeysTest, RefusedSilentlyWhileAnotherProgramHoldsIt) {
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    {
        // It holds the plain combination only, so our grabs with the lock
        // keys succeed and must be given back.
        Helper other(grabKeyProgram(),
                     {QStringLiteral("--exact"), QStringLiteral("ctrl"), QStringLiteral("F1")});
        ASSERT_EQ(other.line(), QStringLiteral("grabbed"));
        EXPECT_FALSE(keys->registerKey(1, XK_F1, Qt::ControlModifier));
    }
    {
        Helper other(grabKeyProgram(), {QStringLiteral("ctrl"), QStringLiteral("F1")});
        EXPECT_EQ(other.line(), QStringLiteral("grabbed")) << "a refused key holds nothing";
    }
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier)) << "free again";
    QSignalSpy spy(keys.get(), &GlobalHotKeys::activated);
    EXPECT_EQ(pressed(spy, QStringLiteral("ctrl+F1")), QList<int>{1});
}

TEST_F(X11HotKeysTest, UnregisteringAndDestroyingReleaseTheKey) {
    const auto otherGets = [] {
        Helper other(grabKeyProgram(), {QStringLiteral("ctrl"), QStringLiteral("F1")});
        return other.line() == QLatin1String("grabbed");
    };
    auto keys = createX11GlobalHotKeys();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier));
    EXPECT_FALSE(otherGets());
    EXPECT_FALSE(keys->registerKey(2, XK_F1, Qt::ControlModifier)) << "one id per combination";
    EXPECT_FALSE(keys->registerKey(3, XK_F2, Qt::MetaModifier)) << "no such hot key modifier";

    keys->unregisterKey(1);
    EXPECT_TRUE(otherGets());

    ASSERT_TRUE(keys->registerKey(1, XK_F2, Qt::ControlModifier));
    ASSERT_TRUE(keys->registerKey(1, XK_F1, Qt::ControlModifier)) << "moves id 1 to Ctrl+F1";
    EXPECT_FALSE(otherGets());
    {
        Helper other(grabKeyProgram(), {QStringLiteral("ctrl"), QStringLiteral("F2")});
        EXPECT_EQ(other.line(), QStringLiteral("grabbed")) << "Ctrl+F2 let go";
    }
    keys.reset();
    EXPECT_TRUE(otherGets());
}

// --- Windows ----------------------------------------------------------------

class X11WindowSystemTest : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        windows = createX11WindowSystem();
        ASSERT_TRUE(windows);
    }
    std::unique_ptr<WindowSystem> windows;
};

TEST_F(X11WindowSystemTest, ActiveWindowAndPointer) {
    TestWindow window(QRect(150, 120, 300, 200), QRect(20, 20, 60, 30));
    ASSERT_TRUE(window.valid());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(window.window)});
    EXPECT_EQ(windows->activeWindow(), window.window);

    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("123"),
             QStringLiteral("45")});
    EXPECT_EQ(windows->pointer(), QPoint(123, 45));
}

TEST_F(X11WindowSystemTest, FrameRectOfClientHasTheFrameAndOfChildItsArea) {
    auto window = std::make_unique<TestWindow>(QRect(200, 150, 300, 200), QRect(40, 50, 70, 25));
    ASSERT_TRUE(window->valid());
    const QRect client = xwininfoRect(window->window);
    const QList<int> extents = frameExtents(window->window);
    ASSERT_EQ(extents.size(), 4);
    const QRect frame = client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    EXPECT_GT(frame.height(), client.height()) << "openbox draws a title bar";
    EXPECT_EQ(windows->frameRect(window->window), frame);
    EXPECT_EQ(frame, xwininfoRect(xwininfoParent(window->window))) << "openbox's frame window";

    const quint32 child = window->child;
    EXPECT_EQ(windows->frameRect(child), QRect(client.topLeft() + QPoint(40, 50), QSize(70, 25)));

    window.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windows->frameRect(child); }, 5000)) << "gone";
}

TEST_F(X11WindowSystemTest, WindowAtFindsTheDeepestWindowAndTheClientOfATitleBar) {
    TestWindow window(QRect(250, 180, 300, 200), QRect(100, 80, 60, 30));
    ASSERT_TRUE(window.valid());
    const QRect client = xwininfoRect(window.window);
    const QList<int> extents = frameExtents(window.window);
    ASSERT_EQ(extents.size(), 4);

    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(110, 90)), window.child);
    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(10, 10)), window.window);
    EXPECT_EQ(windows->windowAt(client.topLeft()), window.window);
    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(159, 109)), window.child) << "corner";
    EXPECT_EQ(windows->windowAt(client.topLeft() + QPoint(160, 110)), window.window) << "past it";
    EXPECT_EQ(windows->windowAt(QPoint(client.center().x(), client.top() - extents[2] / 2)),
              window.window)
        << "title bar";
    EXPECT_EQ(windows->windowAt(QPoint(client.left() + 5, client.top() - extents[2] + 1)),
              window.window)
        << "title bar's window icon";
    EXPECT_EQ(windows->windowAt(QPoint(1500, 500)), 0u) << "the desktop";
}

TEST_F(X11WindowSystemTest, WindowAtLooksThroughTheIgnoredWindowAndItsFrame) {
    TestWindow below(QRect(100, 100, 400, 300), QRect(300, 200, 50, 50), QStringLiteral("below"));
    TestWindow above(QRect(300, 250, 400, 300), QRect(20, 20, 60, 40), QStringLiteral("above"));
    ASSERT_TRUE(below.valid() && above.valid());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
             QString::number(above.window)});
    const QRect a = xwininfoRect(above.window);
    const QList<int> extents = frameExtents(above.window);
    ASSERT_EQ(extents.size(), 4);

    const QPoint overBoth = a.topLeft() + QPoint(100, 20);
    ASSERT_EQ(windows->windowAt(overBoth), above.window);
    EXPECT_EQ(windows->windowAt(overBoth, above.window), below.window);
    const QPoint titleOverBelow(a.left() + 100, a.top() - extents[2] / 2);
    EXPECT_EQ(windows->windowAt(titleOverBelow, above.window), below.window) << "frame too";
    EXPECT_EQ(windows->windowAt(a.topLeft() + QPoint(30, 30), above.child), above.window);
    EXPECT_EQ(windows->windowAt(a.bottomRight() - QPoint(10, 10), above.window), 0u);
}

TEST_F(X11WindowSystemTest, WindowClassOfWindowChildAndFrame) {
    TestWindow window(QRect(200, 200, 200, 150), QRect(10, 10, 40, 20));
    ASSERT_TRUE(window.valid());
    EXPECT_EQ(windows->windowClass(window.window), QStringLiteral("PvTest"));
    EXPECT_EQ(windows->windowClass(window.child), QStringLiteral("PvTest")) << "from its parent";
    EXPECT_EQ(windows->windowClass(xwininfoParent(window.window)), QStringLiteral("PvTest"))
        << "a frame names its client's";
    const xcb_screen_t* screen = X11Support::screen(connection, X11Support::defaultScreenNumber());
    EXPECT_EQ(windows->windowClass(screen->root), QString());
    EXPECT_EQ(windows->windowClass(0x7ffffff0), QString()) << "no such window";
}

} // namespace
