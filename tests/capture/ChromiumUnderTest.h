#pragma once

#include <QImage>
#include <QJsonValue>
#include <QProcess>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

class DevToolsConnection;

// A real Chromium on the test X session, with a throwaway profile, showing
// one local page in one window at a known place.  The test talks to the page
// over its own DevTools connection: to load pages, read the scroll position
// and take the browser's own full-page screenshot as the reference.
class ChromiumUnderTest {
public:
    // `devToolsPort`: started with --remote-debugging-port=0, else with none.
    // `fixedPort`: with that port instead, and in the default profile folder
    // (no --user-data-dir), as a user starts it by hand.
    explicit ChromiumUnderTest(bool devToolsPort = true, const QSize& size = {800, 600},
                               int fixedPort = 0);
    ~ChromiumUnderTest();

    bool running() const { return m_window != 0; }
    qint64 pid() const { return m_process.processId(); }
    quint32 window() const { return m_window; }

    // Shows `html` (written to a file of the profile folder) and waits until
    // it has loaded and painted.  False on time-out.
    bool show(const QString& html, const QString& title);
    // Runs an expression in the page (needs the port); null on failure.
    QJsonValue evaluate(const QString& expression);
    // The browser's own capture of the whole page, the reference picture.
    QImage fullPageScreenshot();
    QPoint scrollPosition();
    // Waits until the window shows the page titled `title`.
    bool waitForTitle(const QString& title);
    // What the screen shows of the window.
    QImage picture() const;
    // Waits until the window's picture has held still for `stillMs`, and,
    // given `from`, differs from it: a scroll or a repaint has ended.
    ::testing::AssertionResult settled(const QImage& from = {}, int stillMs = 300);
    void kill();
    DevToolsConnection* connection() const { return m_page.get(); }

private:
    bool connectPage();

    QString m_folder;
    QProcess m_process;
    quint32 m_window = 0;
    bool m_port = true;
    std::unique_ptr<DevToolsConnection> m_page;
    int m_pageNumber = 0;
};

// A page of `rows` rows of `rowHeight` pixels and `width` pixels, each row
// of its own colour (rowColour) so a picture tells which rows it holds.
QString numberedRowsPage(int rows, int rowHeight, const QString& width, const QString& extra = {});
QRgb rowColour(int row);
// The row numbers read down column `x` of a picture, one per run of rows;
// `tolerance` allows for what JPEG does to a colour.
QList<int> rowsSeen(const QImage& picture, int x, int tolerance = 0);
