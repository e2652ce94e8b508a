/*
 * Drives a real Chromium in the test X session through BrowserPageCapture. It checks the stitched
 * page against the browser's own full-page screenshot, against the numbered rows read down chosen
 * columns, and against the scroll position left behind. The capture helper feeds the job's
 * started, tileCopied, finished and failed signals into an Outcome and blocks until finished or
 * failed fires. Per-tile callbacks let tests inject faults or add-in messages while the capture
 * runs. One DevTools-enabled browser is shared by the fixture's tests, while the fault,
 * ScrollAndStitch and fixed-port tests each start a browser of their own.
 */
#include "ChromiumUnderTest.h"

#include "TestEnvironment.h"
#include "WaitFor.h"
#include "app/UserMessages.h"
#include "capture/BrowserPageCapture.h"
#include "platform/BrowserProcess.h"
#include "platform/DevToolsConnection.h"
#include "platform/ScreenSource.h"
#include "platform/X11SyntheticInput.h"
#include "platform/X11UserMessages.h"

#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <functional>
#include <optional>

namespace {

// The page is set only by finished and error only by failed, so exactly one of them tells how the
// capture ended; tiles keeps the last tile number reported.
struct Outcome {
    std::optional<QImage> page;
    QString error;
    // Value-initialised, and only meaningful when page is set.
    BrowserPageCapture::Way way{};
    int tiles = 0;
};

// Runs one capture of the browser's window to its end, letting `during`
// act on the browser after each tile.
Outcome capture(ChromiumUnderTest& browser, PageSlots& slots,
                const std::function<void(int tile, BrowserPageCapture&)>& during = {},
                int timeoutMs = 5000) {
    // Declared before the job so that it is destroyed after it, since the job is built on *screen.
    const std::unique_ptr<ScreenSource> screen = createX11ScreenSource();
    // The four PageSlots fields are handed over by address, so values written into slots during
    // the capture (as the add-in test does through applyPageMessage) reach the job.
    BrowserPageCapture job(*screen, {&slots.PageScrollX, &slots.PageScrollY, &slots.PageViewWidth,
                                     &slots.PageViewHeight});
    job.setTimeout(timeoutMs);
    Outcome out;
    bool done = false;
    // The inner PageCapture is only asked for once the job has started; if it is null, no tile
    // reports arrive and tiles stays 0.
    QObject::connect(&job, &BrowserPageCapture::started, [&](BrowserPageCapture::Way) {
        if (PageCapture* pc = job.pageCapture())
            QObject::connect(pc, &PageCapture::tileCopied, [&](int n) {
                out.tiles = n;
                if (during)
                    during(n, job);
            });
    });
    QObject::connect(&job, &BrowserPageCapture::finished,
                     [&](const QImage& page, BrowserPageCapture::Way way) {
                         out.page = page;
                         out.way = way;
                         done = true;
                     });
    QObject::connect(&job, &BrowserPageCapture::failed, [&](const QString& error) {
        out.error = error;
        done = true;
    });
    job.start(browser.window());
    // The 120 s bound is independent of timeoutMs; if it runs out the expectation fails and the
    // Outcome is returned as far as it got, normally with no page.
    EXPECT_TRUE(waitUntil([&] { return done; }, "the capture's end", 120000));
    return out;
}

QSize viewport(ChromiumUnderTest& browser) {
    const QJsonObject v =
        browser.evaluate(QStringLiteral("({w: visualViewport.width, h: visualViewport.height})"))
            .toObject();
    // Missing keys read as 0, giving an empty size.
    return QSize(v.value(QStringLiteral("w")).toInt(), v.value(QStringLiteral("h")).toInt());
}

// The first point where two pictures differ, for a readable failure.
::testing::AssertionResult samePixels(const QImage& actual, const QImage& expected) {
    // A size mismatch is reported first so that the pixel loop never reads outside either image.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    // Row-major scan, so the reported pixel is the top-most, then left-most, difference.
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << actual.pixel(x, y)
                       << ", expected " << expected.pixel(x, y);
    return ::testing::AssertionSuccess();
}

class BrowserPageCaptureTest : public ::testing::Test {
protected:
    // The shared browser is only started when a display is configured; otherwise SetUp fails each
    // test with a message.
    static void SetUpTestSuite() {
        if (!TestEnvironment::display().isEmpty())
            s_browser = new ChromiumUnderTest(true);
    }
    static void TearDownTestSuite() {
        delete s_browser;
        s_browser = nullptr;
    }
    // An ASSERT failing here skips the test body, so browser() is never dereferenced as null.
    void SetUp() override {
        ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
        ASSERT_TRUE(s_browser && s_browser->running()) << "Chromium did not start";
    }
    ChromiumUnderTest& browser() { return *s_browser; }
    static ChromiumUnderTest* s_browser;
    // A non-static member, so each test starts with fresh slots.
    PageSlots slots;
};
ChromiumUnderTest* BrowserPageCaptureTest::s_browser = nullptr;

struct PageCase {
    const char* name;
    double viewsHigh;  // page height in view heights
    const char* width; // CSS width of the body
    const char* extra; // more of the page, before the rows
    double scrolledTo; // where the user left the page, in page heights
};

class WholePage : public BrowserPageCaptureTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(WholePage, EqualsTheBrowsersOwnFullPageCaptureAndThePageStaysPut) {
    const PageCase& c = GetParam();
    // An empty page is shown first only to measure the viewport that the real page's row count is
    // derived from.
    ASSERT_TRUE(browser().show(QStringLiteral("<body></body>"), QStringLiteral("Measure")));
    const QSize view = viewport(browser());
    // Rows are 50 px high: with a 600 px view and viewsHigh 0.5 this gives 300 / 50 = 6 rows; qMax
    // keeps at least one row for tiny views.
    const int rows = qMax(1, int(c.viewsHigh * view.height() / 50));
    ASSERT_TRUE(
        browser().show(numberedRowsPage(rows, 50, QLatin1String(c.width), QLatin1String(c.extra)),
                       QLatin1String(c.name)));
    // A fraction of the page height in pixels: for example, 0.5 of 48 rows of 50 px scrolls to
    // 1200.
    const int scrollTo = int(c.scrolledTo * rows * 50);
    browser().evaluate(QStringLiteral("scrollTo(0, %1)").arg(scrollTo));
    // Recorded so that the test can require the capture to leave the page exactly where the user
    // had it.
    const QPoint before = browser().scrollPosition();

    const Outcome out = capture(browser(), slots);
    ASSERT_TRUE(out.page) << qPrintable(out.error);
    EXPECT_EQ(out.way, BrowserPageCapture::Way::DevTools);
    EXPECT_EQ(browser().scrollPosition(), before);

    const QImage reference = browser().fullPageScreenshot();
    ASSERT_FALSE(reference.isNull());
    // The browser's own capture lays the page out without scroll bars, so
    // a page as wide as the view comes out wider there.
    EXPECT_EQ(out.page->height(), reference.height());
    // Only the left part of the reference, as wide as the capture, is compared, since the
    // reference may be wider.
    EXPECT_TRUE(samePixels(*out.page, reference.copy(0, 0, out.page->width(), out.page->height())));
    QList<int> expected;
    for (int i = 0; i < rows; ++i)
        expected << i;
    // The row numbers read down the right-most column must be 0 through rows-1 in order, so no row
    // is lost or repeated where tiles meet.
    EXPECT_EQ(rowsSeen(*out.page, out.page->width() - 1), expected);
    // A page shorter than the view takes a single tile and comes out exactly the viewport's size.
    if (c.viewsHigh < 1) {
        EXPECT_EQ(out.tiles, 1);
        EXPECT_EQ(out.page->size(), view);
    }
}

// A red 40 px fixed header, a green 30 px fixed footer and a blue sticky side bar: elements that
// show in every view while the page scrolls.
const char* const FixedAndSticky =
    "<div style='position:fixed;top:0;left:0;right:0;height:40px;background:#ff0000'></div>"
    "<div style='position:fixed;bottom:0;left:0;right:0;height:30px;background:#00ff00'></div>"
    "<div style='position:sticky;top:0;float:left;width:60px;height:300px;"
    "background:#0000ff'></div>";

// The case's name becomes the gtest parameter suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Pages, WholePage,
                         ::testing::Values(PageCase{"FitsTheWindow", 0.5, "auto", "", 0},
                                           PageCase{"TenViewsHigh", 10, "auto", "", 0},
                                           PageCase{"TwoViewsWide", 2.5, "1500px", "", 0},
                                           PageCase{"FixedHeaderAndStickySideBar", 4, "auto",
                                                    FixedAndSticky, 0},
                                           PageCase{"ScrolledHalfWay", 4, "auto", "", 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

struct FaultCase {
    const char* name;
    // Done to the browser once the second tile is copied.
    std::function<void(ChromiumUnderTest&)> fault;
    // Undone after the capture ended (a browser that stopped answering
    // answers again).
    std::function<void(ChromiumUnderTest&)> recover;
    bool pageComesBack; // the page is still there to be scrolled back
};

class Fault : public BrowserPageCaptureTest, public ::testing::WithParamInterface<FaultCase> {};

// The page picture must be absent and an error given for each fault; the scroll position is
// checked only where the page survives.
TEST_P(Fault, EndsWithAnErrorAndNoPicture) {
    const FaultCase& c = GetParam();
    // A browser of its own: some faults end it.
    ChromiumUnderTest own;
    ASSERT_TRUE(own.running());
    ASSERT_TRUE(own.show(numberedRowsPage(60, 50, QStringLiteral("auto")), QStringLiteral("Tall")));
    // Scrolled down 700 px so that scrolling back is observable.
    own.evaluate(QStringLiteral("scrollTo(0, 700)"));
    const QPoint before = own.scrollPosition();

    const Outcome out = capture(
        own, slots,
        [&](int tile, BrowserPageCapture&) {
            // Injected at the second tile, so the fault hits a capture that is already under way.
            if (tile == 2)
                c.fault(own);
        },
        1500);
    EXPECT_FALSE(out.page);
    EXPECT_FALSE(out.error.isEmpty());
    // Recovery comes before the scroll-back check: a SIGSTOPped browser cannot scroll until
    // SIGCONT.
    if (c.recover)
        c.recover(own);
    // A killed browser or a page that has navigated away has nothing left to scroll back.
    if (c.pageComesBack) {
        EXPECT_TRUE(waitUntil([&] { return own.scrollPosition() == before; },
                              "the page scrolled back", 5000));
    }
}

INSTANTIATE_TEST_SUITE_P(
    DuringTheCapture, Fault,
    ::testing::Values(
        FaultCase{"TheBrowserCloses", [](ChromiumUnderTest& b) { b.kill(); }, {}, false},
        FaultCase{"ThePageNavigatesAway",
                  [](ChromiumUnderTest& b) {
                      // Sent through the raw connection with an empty callback, so navigation
                      // starts without the test waiting on an answer from the page.
                      b.connection()->evaluate(QStringLiteral("location.href = 'about:blank'"),
                                               [](const QJsonValue&, const QString&) {});
                  },
                  {},
                  false},
        FaultCase{"TheBrowserStopsAnswering",
                  [](ChromiumUnderTest& b) { ::kill(pid_t(b.pid()), SIGSTOP); },
                  [](ChromiumUnderTest& b) { ::kill(pid_t(b.pid()), SIGCONT); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The add-in's window: it receives the add-in's X11 client messages as the
// main window does.
TEST_F(BrowserPageCaptureTest, AddInsNarrowerViewMovesTheLaterTilesLeft) {
    QWidget main; // clear of the browser window, whose pixels are copied
    // Placed at x 900, outside the browser window's copied area.
    main.setGeometry(900, 20, 120, 80);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Client messages to main's window are decoded into the same slots that capture() hands to the
    // job.
    X11UserMessages messages(quint32(main.winId()), [this](quint32 m, quint32 w, quint32 l) {
        applyPageMessage(slots, m, w, l);
    });
    ASSERT_TRUE(messages.isActive());
    ASSERT_TRUE(
        browser().show(numberedRowsPage(6, 50, QStringLiteral("1500px")), QStringLiteral("Wide")));
    const QSize view = viewport(browser());

    // The add-in's own connection, as a browser extension would have.
    xcb_connection_t* addIn = xcb_connect(qPrintable(TestEnvironment::display()), nullptr);
    const QByteArray name(X11UserMessages::AtomName);
    // Interns the atom X11UserMessages listens for, so the messages carry its type; the reply is
    // heap-allocated and released with free after the capture.
    const auto atom = xcb_intern_atom_reply(
        addIn, xcb_intern_atom(addIn, 0, quint16(name.size()), name.constData()), nullptr);
    int reports = 0;
    const Outcome out = capture(browser(), slots, [&](int, BrowserPageCapture& job) {
        // Only the first tile report connects to stepStarted, so every later step sends one
        // message rather than several.
        if (reports++ > 0)
            return;
        QObject::connect(job.pageCapture(), &PageCapture::stepStarted, [&] {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = xcb_window_t(main.winId());
            e.type = atom->atom;
            e.data.data32[0] = WM_PAGEVIEWSIZE;
            // The width goes in the high 16 bits: for an 800 px view, (800 - 17) << 16 with the
            // low half zero.
            e.data.data32[1] = quint32(view.width() - 17) << 16;
            e.data.data32[2] = 0; // no height report
            xcb_send_event(addIn, 0, e.window, 0, reinterpret_cast<const char*>(&e));
            // xcb buffers requests, so without a flush the message could arrive only after the
            // capture.
            xcb_flush(addIn);
        });
    });
    // The job is gone by now, so nothing can use the atom reply after it is freed.
    free(atom);
    xcb_disconnect(addIn);
    ASSERT_TRUE(out.page) << qPrintable(out.error);
    const QImage reference = browser().fullPageScreenshot();
    // The right-most 17 columns of every view were not the page's: each
    // row's later tiles go 17 pixels further left, over them.
    EXPECT_EQ(out.page->width(), reference.width() - 17);
    EXPECT_TRUE(samePixels(*out.page, reference.copy(0, 0, out.page->width(), out.page->height())));
}

} // namespace

namespace {

TEST(ScrollAndStitchTest, WithoutDevToolsPortEveryRowOnceInOrderAndThePageStaysPut) {
    ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    // Started with false, for which the capture is expected to fall back to ScrollAndStitch.
    ChromiumUnderTest browser(false);
    ASSERT_TRUE(browser.running()) << "Chromium did not start";
    const int rows = 100; // about ten views of the window
    ASSERT_TRUE(
        browser.show(numberedRowsPage(rows, 50, QStringLiteral("auto")), QStringLiteral("Tall")));
    // Somewhere down the page, with the wheel, as the user would.
    const std::unique_ptr<ScreenSource> screen = createX11ScreenSource();
    // The pointer goes to the window's centre so that the wheel turns scroll the page.
    const QRect area = BrowserProcess::x11WindowInfo(browser.window())->area;
    X11SyntheticInput::movePointer(area.center());
    const QImage top = browser.picture();
    // Twelve notches down; settled is given the picture from before the turn.
    X11SyntheticInput::turnWheel(true, 12);
    ASSERT_TRUE(browser.settled(top));
    // Grabs the window's area fresh from the screen on each call, to compare what is shown before
    // and after.
    const auto view = [&] {
        QImage v(area.size(), QImage::Format_RGB32);
        screen->grabInto(v, {}, area);
        return v;
    };
    const QImage before = view();

    PageSlots slots;
    const Outcome out = capture(browser, slots);
    ASSERT_TRUE(out.page) << qPrintable(out.error);
    EXPECT_EQ(out.way, BrowserPageCapture::Way::ScrollAndStitch);
    QList<int> expected;
    for (int i = 0; i < rows; ++i)
        expected << i;
    EXPECT_EQ(rowsSeen(*out.page, out.page->width() / 2), expected);
    // Exactly rows * 50 high: the overlapping parts of the tiles are not stacked twice.
    EXPECT_EQ(out.page->height(), rows * 50);
    // Wheel turns scroll by whole notches, so "back" is within one notch,
    // less than a row here.
    const QList<int> shownBefore = rowsSeen(before, area.width() / 2);
    const QList<int> shownAfter = rowsSeen(view(), area.width() / 2);
    // Guarantees that index 1 exists before it is compared below.
    ASSERT_GE(shownBefore.size(), 2);
    ASSERT_GE(shownAfter.size(), 2);
    EXPECT_LE(qAbs(shownAfter[1] - shownBefore[1]), 1)
        << "the page was not scrolled back: row " << shownAfter[1] << " instead of "
        << shownBefore[1];
}

} // namespace

namespace {

// As a user starts it by hand: a fixed port and the default profile.
TEST(DevToolsPortTest, AFixedPortWithoutAProfileFolderIsUsed) {
    ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    // DevTools enabled, an 800x600 window and the fixed port 9333.
    ChromiumUnderTest browser(true, {800, 600}, 9333);
    ASSERT_TRUE(browser.running()) << "Chromium did not start";
    ASSERT_TRUE(
        browser.show(numberedRowsPage(30, 50, QStringLiteral("auto")), QStringLiteral("Fixed")));
    PageSlots slots;
    const Outcome out = capture(browser, slots);
    ASSERT_TRUE(out.page) << qPrintable(out.error);
    EXPECT_EQ(out.way, BrowserPageCapture::Way::DevTools);
}

// The runs of one colour down column `x`, as (colour, first row, rows).
struct ColourRun {
    QRgb colour;
    int top, rows;
};
// Alpha is forced opaque so that pixels differing only in alpha join one run; the banner colours
// below are compared with the same mask.
QList<ColourRun> runs(const QImage& picture, int x) {
    QList<ColourRun> out;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb c = picture.pixel(x, y) | 0xff000000u;
        if (!out.isEmpty() && out.back().colour == c)
            ++out.back().rows;
        else
            out << ColourRun{c, y, 1};
    }
    return out;
}

TEST(ScrollAndStitchTest, AFixedHeaderAndAStickyFooterShowOnceAndNoScrollBar) {
    ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    ChromiumUnderTest browser(false);
    ASSERT_TRUE(browser.running()) << "Chromium did not start";
    const int rows = 60;
    const QRgb header = qRgb(255, 0, 0), footer = qRgb(0, 255, 0);
    QString page = numberedRowsPage(
        rows, 50, QStringLiteral("auto"),
        QStringLiteral("<div style='position:fixed;top:0;left:0;right:0;height:40px;"
                       "background:#ff0000'></div>"));
    // The sticky footer goes after the rows, so it stays at the bottom of every view and takes its
    // own 30 px at the page's end.
    page.replace(QStringLiteral("</body>"),
                 QStringLiteral("<div style='position:sticky;bottom:0;height:30px;"
                                "background:#00ff00'></div></body>"));
    ASSERT_TRUE(browser.show(page, QStringLiteral("Banners")));

    PageSlots slots;
    const Outcome out = capture(browser, slots);
    ASSERT_TRUE(out.page) << qPrintable(out.error);
    EXPECT_EQ(out.way, BrowserPageCapture::Way::ScrollAndStitch);
    // The fixed header takes no space in the flow, so only the footer's 30 px are added to the
    // rows.
    EXPECT_EQ(out.page->height(), rows * 50 + 30);
    QList<int> expected;
    for (int i = 0; i < rows; ++i)
        expected << i;
    // Down the middle and down both edges: neither the scroll bar nor the
    // window's border is left at the sides.
    for (const int x : {0, out.page->width() / 2, out.page->width() - 1}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(rowsSeen(*out.page, x), expected);
        const QList<ColourRun> column = runs(*out.page, x);
        ASSERT_GE(column.size(), 3);
        EXPECT_EQ(column.front().colour, header | 0xff000000u);
        // Each banner must appear exactly once, at its own edge and at full height, although it is
        // on screen in every tile.
        EXPECT_EQ(column.front().rows, 40);
        EXPECT_EQ(column.back().colour, footer | 0xff000000u);
        EXPECT_EQ(column.back().rows, 30);
        // Every run between the first and last is checked, so a banner repeated mid-page fails.
        for (qsizetype i = 1; i + 1 < column.size(); ++i)
            EXPECT_TRUE(column[i].colour != (header | 0xff000000u) &&
                        column[i].colour != (footer | 0xff000000u))
                << "a banner again at row " << column[i].top;
    }
}

// A busy machine: the browser keeps stopping for longer than a scroll
// takes to show, at any moment of the capture.
TEST(ScrollAndStitchTest, ABrowserThatKeepsPausingGivesTheSamePictureOnlyLater) {
    ASSERT_FALSE(TestEnvironment::display().isEmpty()) << "needs the test X session";
    ChromiumUnderTest browser(false);
    ASSERT_TRUE(browser.running()) << "Chromium did not start";
    const int rows = 60;
    ASSERT_TRUE(
        browser.show(numberedRowsPage(rows, 50, QStringLiteral("auto")), QStringLiteral("Busy")));
    // Alternates 350 ms running with 900 ms stopped, starting with the browser running.
    QTimer pauses;
    bool stopped = false;
    QObject::connect(&pauses, &QTimer::timeout, [&] {
        stopped = !stopped;
        ::kill(pid_t(browser.pid()), stopped ? SIGSTOP : SIGCONT);
        // Sets the length of the phase that has just begun: 900 ms until the browser continues, or
        // 350 ms until the next stop.
        pauses.setInterval(stopped ? 900 : 350);
    });
    pauses.start(350);
    PageSlots slots;
    const Outcome out = capture(browser, slots);
    pauses.stop();
    ::kill(pid_t(browser.pid()), SIGCONT);
    ASSERT_TRUE(out.page) << qPrintable(out.error);
    QList<int> expected;
    for (int i = 0; i < rows; ++i)
        expected << i;
    EXPECT_EQ(rowsSeen(*out.page, out.page->width() / 2), expected);
    EXPECT_EQ(out.page->height(), rows * 50);
}

} // namespace
