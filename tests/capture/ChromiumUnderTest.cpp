/*
 * Runs a real Chromium for the capture tests. The constructor starts it on a start page in its own
 * folder under the test root, finds its X window by title and, when asked, opens a DevTools
 * connection to that page. show() writes each page to a file and loads it, either through DevTools
 * or by typing the URL with xdotool, then waits for the title and for the window's picture to stop
 * changing. evaluate() and fullPageScreenshot() turn asynchronous DevTools answers into blocking
 * calls through waitForAnswer. The free helpers build pages of coloured rows and read the row
 * numbers back from a picture.
 */
#include "ChromiumUnderTest.h"

#include "TestEnvironment.h"
#include "WaitFor.h"
#include "XProbe.h"
#include "platform/BrowserProcess.h"
#include "platform/DevToolsConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <unistd.h>

namespace {

// Hands `call` a callback, then spins waitUntil until that callback has run. An error is logged
// and gives a null value.
template <typename Call> QJsonValue waitForAnswer(Call call, int timeoutMs = 15000) {
    bool done = false;
    QJsonValue answer;
    call([&](const QJsonValue& value, const QString& error) {
        if (!error.isEmpty())
            qWarning("DevTools: %s", qPrintable(error));
        answer = error.isEmpty() ? value : QJsonValue();
        done = true;
    });
    // A call that gets no answer in time gives null, as a failed one does.
    (void)waitUntil([&] { return done; }, "the page's answer", timeoutMs);
    return answer;
}

} // namespace

// Leaves m_window at 0, so running() is false, if the process does not start, if no window whose
// title starts with "Start" appears within 30 seconds, or if the DevTools connection cannot be
// opened.
ChromiumUnderTest::ChromiumUnderTest(bool devToolsPort, const QSize& size, int fixedPort)
    : m_port(devToolsPort) {
    // The static counter gives each instance in a test run its own folder: chromium-1, chromium-2,
    // and so on.
    static int number = 0;
    m_folder = TestEnvironment::root() + QStringLiteral("/chromium-%1").arg(++number);
    QDir().mkpath(m_folder);
    QStringList args{QStringLiteral("--no-first-run"),
                     QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--test-type"),
                     QStringLiteral("--force-device-scale-factor=1"),
                     QStringLiteral("--disable-features=Translate,MediaRouter"),
                     QStringLiteral("--password-store=basic"),
                     QStringLiteral("--window-position=40,30"),
                     QStringLiteral("--window-size=%1,%2").arg(size.width()).arg(size.height())};
    // When the effective user is root, the browser is started without its sandbox.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    // A fixed port uses the default profile. Otherwise the profile lives in this instance's
    // folder, so each instance starts from an empty profile.
    if (fixedPort > 0)
        args << QStringLiteral("--remote-debugging-port=%1").arg(fixedPort);
    else
        args << QStringLiteral("--user-data-dir=") + m_folder + QStringLiteral("/profile");
    // Port 0 lets the browser choose the port. connectPage later asks BrowserProcess for the port
    // from the process's command line.
    if (devToolsPort && fixedPort == 0)
        args << QStringLiteral("--remote-debugging-port=0");
    // The title "Start" of this page is what the window search below looks for.
    QFile blank(m_folder + QStringLiteral("/start.html"));
    blank.open(QIODevice::WriteOnly);
    blank.write("<!DOCTYPE html><title>Start</title>");
    blank.close();
    args << QUrl::fromLocalFile(blank.fileName()).toString();
    m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Standard error goes to chromium.log in the instance's folder, so the browser's messages stay
    // beside its profile and pages.
    m_process.setStandardErrorFile(m_folder + QStringLiteral("/chromium.log"));
    m_process.start(QStringLiteral("chromium"), args);
    if (!m_process.waitForStarted())
        return;
    XProbe probe;
    (void)waitUntil(
        [&] {
            // Checks every window of the process on each poll. A later match overwrites an earlier
            // one, and the loop stops once any match is found.
            for (quint32 w : probe.windowsOf(m_process.processId()))
                if (probe.title(w).startsWith(QLatin1String("Start")))
                    m_window = w;
            return m_window != 0;
        },
        "Chromium's window", 30000);
    if (m_window && devToolsPort && !connectPage())
        m_window = 0;
}

ChromiumUnderTest::~ChromiumUnderTest() {
    m_page.reset();
    kill();
}

void ChromiumUnderTest::kill() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool ChromiumUnderTest::connectPage() {
    const auto info = BrowserProcess::x11WindowInfo(m_window);
    const int port = BrowserProcess::devToolsPort(BrowserProcess::commandLine(pid()), {});
    if (!info || !port)
        return false;
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
    (void)waitUntil([&] { return reply->isFinished(); }, "the list of pages", 10000);
    const QList<QJsonObject> pages = BrowserProcess::candidatePages(
        QJsonDocument::fromJson(reply->readAll()).array(), info->title);
    delete reply;
    if (pages.isEmpty())
        return false;
    m_page = std::make_unique<DevToolsConnection>();
    bool opened = false;
    QObject::connect(m_page.get(), &DevToolsConnection::opened, [&] { opened = true; });
    m_page->open(QUrl(pages.front().value(QStringLiteral("webSocketDebuggerUrl")).toString()));
    return bool(waitUntil([&] { return opened; }, "the page's DevTools connection", 10000));
}

// The window title must be the page title followed by " - ", so "Page" does not match a window
// titled "Page 2 - ...".
bool ChromiumUnderTest::waitForTitle(const QString& title) {
    XProbe probe;
    return bool(waitUntil([&] { return probe.title(m_window).startsWith(title + " - "); },
                          "the title " + title, 15000));
}

bool ChromiumUnderTest::show(const QString& html, const QString& title) {
    // Each call writes a new numbered file (page1.html, page2.html, ...), so every load goes to a
    // new URL.
    const QString file = m_folder + QStringLiteral("/page%1.html").arg(++m_pageNumber);
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(QStringLiteral("<!DOCTYPE html><html><head><title>%1</title></head>%2</html>")
                  .arg(title, html)
                  .toUtf8());
    out.close();
    const QString url = QUrl::fromLocalFile(file).toString();
    if (m_page) {
        evaluate(QStringLiteral("location.href = '%1'").arg(url));
    } else {
        // Without DevTools: activate the window, press ctrl+l to reach the address bar, then type
        // the URL with a newline to load it.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                           QString::number(m_window), QStringLiteral("key"),
                           QStringLiteral("ctrl+l")});
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"),
                           url + QLatin1Char('\n')});
    }
    if (!waitForTitle(title))
        return false;
    // With DevTools, the page is asked for two animation frames in a row before the window's
    // picture is watched.
    if (m_page)
        evaluate(QStringLiteral(
            "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))"));
    // The window's own frame comes after the page's.
    return bool(settled());
}

// A grab of the screen over the window's area, so anything covering the window is in the picture
// too.
QImage ChromiumUnderTest::picture() const {
    XProbe probe;
    return probe.grab(probe.area(m_window));
}

::testing::AssertionResult ChromiumUnderTest::settled(const QImage& from, int stillMs) {
    // Every change in the picture restarts the timer. With stillMs 300, a picture that changes at
    // 0 ms and at 200 ms is accepted from about 500 ms onward, and only if it also differs from
    // `from` when `from` is given.
    QImage last = picture();
    QElapsedTimer still;
    still.start();
    return waitUntil(
        [&] {
            const QImage now = picture();
            if (now != last) {
                last = now;
                still.restart();
            }
            return (from.isNull() || last != from) && still.elapsed() >= stillMs;
        },
        from.isNull() ? QStringLiteral("the window's picture still")
                      : QStringLiteral("the window's picture changed and still"));
}

// Without a connection, returns null at once. Otherwise it blocks until the DevTools answer
// arrives or the 15-second wait ends.
QJsonValue ChromiumUnderTest::evaluate(const QString& expression) {
    if (!m_page)
        return {};
    return waitForAnswer([&](auto done) { m_page->evaluate(expression, done, 15000); });
}

QImage ChromiumUnderTest::fullPageScreenshot() {
    if (!m_page)
        return {};
    // Page.captureScreenshot with captureBeyondViewport returns the whole page as base64 PNG text
    // in "data". A null answer decodes to a null image.
    const QJsonValue data = waitForAnswer([&](auto done) {
        m_page->call(
            QStringLiteral("Page.captureScreenshot"),
            {{QStringLiteral("format"), QStringLiteral("png")},
             {QStringLiteral("captureBeyondViewport"), true}},
            [done](const QJsonObject& result, const QString& error) {
                done(result.value(QStringLiteral("data")), error);
            },
            30000);
    });
    return QImage::fromData(QByteArray::fromBase64(data.toString().toLatin1()), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

// Each coordinate is -1 when evaluate fails, because toInt falls back to its default.
QPoint ChromiumUnderTest::scrollPosition() {
    const QJsonObject at = evaluate(QStringLiteral("({x: scrollX, y: scrollY})")).toObject();
    return QPoint(at.value(QStringLiteral("x")).toInt(-1), at.value(QStringLiteral("y")).toInt(-1));
}

// Red stays within 40..239, green within 30..229 and blue within 20..239. For example, row 0 is
// (40, 30, 20) and row 1 is (77, 121, 73). The row / 64 term shifts blue every 64 rows.
QRgb rowColour(int row) {
    // Far apart for neighbours, never grey, never repeating within 4096.
    return qRgb(40 + (row * 37) % 200, 30 + (row * 91) % 200, 20 + (row * 53 + row / 64) % 220);
}

// Builds only the body, which show() wraps with the title. `width` is a CSS width value, and
// `extra` is placed before the rows.
QString numberedRowsPage(int rows, int rowHeight, const QString& width, const QString& extra) {
    QString body = QStringLiteral("<body style='margin:0;width:%1'>%2").arg(width, extra);
    for (int i = 0; i < rows; ++i)
        body += QStringLiteral("<div style='height:%1px;background:%2'></div>")
                    .arg(rowHeight)
                    .arg(QColor(rowColour(i)).name());
    return body + QStringLiteral("</body>");
}

// A lookup table of the first 4096 row colours, with alpha forced opaque on both sides, maps an
// exact pixel to its row. With a tolerance, a pixel not found exactly is compared against rows
// 0..255 only, and takes the last row within tolerance on every channel.
QList<int> rowsSeen(const QImage& picture, int x, int tolerance) {
    QHash<QRgb, int> numbers;
    for (int i = 0; i < 4096; ++i)
        numbers.insert(rowColour(i) | 0xff000000u, i);
    const auto near = [tolerance](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
               qAbs(qBlue(a) - qBlue(b)) <= tolerance;
    };
    // Runs of one row; with a tolerance, the short runs of blended colours
    // where JPEG smears two rows together do not count.
    const int shortest = tolerance > 0 ? 5 : 1;
    QList<int> seen;
    int current = -1, length = 0;
    const auto close = [&] {
        // A run counts only if it has a known row, is at least `shortest` pixels long, and is not
        // the same row as the last one recorded. So 30 px of row 3, a 2 px blend and 30 px of row
        // 4 read as [3, 4] with a tolerance.
        if (current >= 0 && length >= shortest && (seen.isEmpty() || seen.back() != current))
            seen << current;
    };
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb pixel = picture.pixel(x, y) | 0xff000000u;
        int n = numbers.value(pixel, -1);
        for (int i = 0; n < 0 && tolerance > 0 && i < 256; ++i)
            if (near(pixel, rowColour(i)))
                n = i;
        if (n == current) {
            ++length;
            continue;
        }
        close();
        current = n;
        length = 1;
    }
    close();
    return seen;
}
