/*
 * Captures a whole browser page, through the browser's DevTools port when one leads to the page,
 * otherwise by scrolling and stitching the window. start reads the window's area and process and
 * asks for a DevTools port. A finder's found leads to startDevTools, which opens a connection and
 * runs PageCapture. Having no port, notFound, or a connection failing before the capture exists
 * each fall back to startGeneric. Either way emits started with its Way, then finished with the
 * image and Way, or failed.
 */
#include "capture/BrowserPageCapture.h"

#include "capture/ScrollStitchCapture.h"
#include "platform/BrowserProcess.h"
#include "platform/DevToolsConnection.h"
#include "platform/DevToolsPageFinder.h"

#include <QStandardPaths>

#include <cstdio>

namespace {

// For the benchmark, beside the capture's own timing line.
void reportTiles(const char* way, int tiles) {
    // Only whether the variable is set matters, not its value.
    if (qEnvironmentVariableIsSet("PICTAVO_CAPTURE_TIMING"))
        std::fprintf(stderr, "page %s: %d tiles\n", way, tiles);
}

} // namespace

BrowserPageCapture::BrowserPageCapture(ScreenSource& screen, PageReportSlots slots, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_slots(slots) {}

BrowserPageCapture::~BrowserPageCapture() = default;

QString BrowserPageCapture::describe(Way way) {
    return way == Way::DevTools
               ? QStringLiteral("Whole page captured through the browser's DevTools port")
               : QStringLiteral("Whole page captured by scrolling the browser window");
}

void BrowserPageCapture::start(quint32 window) {
    const std::optional<BrowserProcess::WindowInfo> info = BrowserProcess::x11WindowInfo(window);
    // Emits failed and returns; nothing is started and m_area is left unchanged.
    if (!info)
        return Q_EMIT failed(QStringLiteral("the browser window is gone"));
    m_area = info->area;
    // A port of 0 picks the generic way, whether DevTools is disallowed or devToolsPort found no
    // port.
    const int port = m_devToolsAllowed
                         ? BrowserProcess::devToolsPort(BrowserProcess::commandLine(info->pid),
                                                        QStandardPaths::writableLocation(
                                                            QStandardPaths::GenericConfigLocation),
                                                        BrowserProcess::startTime(info->pid))
                         : 0;
    if (port == 0)
        return startGeneric();
    m_finder = new DevToolsPageFinder(this);
    connect(m_finder, &DevToolsPageFinder::found, this,
            [this](const QUrl& socket, const QString&) { startDevTools(socket); });
    // A port that does not lead to the page (stale, another browser's)
    // leaves the generic way, which needs none.
    connect(m_finder, &DevToolsPageFinder::notFound, this, [this] { startGeneric(); });
    m_finder->find(*info, port, m_timeoutMs);
}

void BrowserPageCapture::startDevTools(const QUrl& socket) {
    m_connection = new DevToolsConnection(this);
    connect(m_connection, &DevToolsConnection::opened, this, [this] {
        // The page capture is created only once the connection opens; until then m_capture stays
        // null, which the failure handler below relies on.
        m_capture = new PageCapture(*m_connection, m_screen, m_slots, m_area, this);
        m_capture->setTimeout(m_timeoutMs);
        connect(m_capture, &PageCapture::finished, this, [this](const QImage& page) {
            reportTiles("devtools", m_capture->tiles());
            Q_EMIT finished(page, Way::DevTools);
        });
        connect(m_capture, &PageCapture::failed, this, &BrowserPageCapture::failed);
        Q_EMIT started(Way::DevTools);
        m_capture->start();
    });
    connect(m_connection, &DevToolsConnection::failed, this, [this](const QString& reason) {
        // Before the capture runs the generic way still can; once it runs,
        // the capture itself reports the calls that failed.
        if (!m_capture)
            startGeneric();
        // The reason is not passed on; a fallback or the capture's own failure stands in for it.
        Q_UNUSED(reason);
    });
    m_connection->open(socket);
}

void BrowserPageCapture::startGeneric() {
    m_stitch = new ScrollStitchCapture(m_screen, m_area, this);
    connect(m_stitch, &ScrollStitchCapture::finished, this, [this](const QImage& page) {
        // The tile count is one more than the stitcher's steps; for example, 3 steps are reported
        // as 4 tiles.
        reportTiles("generic", m_stitch->steps() + 1);
        Q_EMIT finished(page, Way::ScrollAndStitch);
    });
    connect(m_stitch, &ScrollStitchCapture::failed, this, &BrowserPageCapture::failed);
    Q_EMIT started(Way::ScrollAndStitch);
    m_stitch->start();
}
