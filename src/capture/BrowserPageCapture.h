#pragma once

#include "capture/PageCapture.h"

#include <QImage>
#include <QObject>
#include <QString>

class DevToolsConnection;
class DevToolsPageFinder;
class ScreenSource;
class ScrollStitchCapture;

// The whole page of a browser window, by the best way the browser allows:
// over its DevTools port when it has one (the page scrolled and copied tile
// by tile), else by scrolling the window with synthetic wheel turns and
// stitching what the screen shows.  Asynchronous: `finished` or `failed`
// follows start().  Deleting the object abandons the capture.
class BrowserPageCapture : public QObject {
    Q_OBJECT
public:
    enum class Way { DevTools, ScrollAndStitch };

    BrowserPageCapture(ScreenSource& screen, PageReportSlots slots, QObject* parent = nullptr);
    ~BrowserPageCapture() override;

    // Time limit of each call into the browser.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Off for the tests of the generic way on a browser that has a port.
    void setDevToolsAllowed(bool allowed) { m_devToolsAllowed = allowed; }
    void start(quint32 window);

    // Known once the capture runs; null before and for the other way.
    PageCapture* pageCapture() const { return m_capture; }
    ScrollStitchCapture* stitchCapture() const { return m_stitch; }

    // "whole page through the browser's DevTools port" and the like, for
    // the status bar.
    static QString describe(Way way);

Q_SIGNALS:
    void finished(const QImage& page, BrowserPageCapture::Way way);
    void failed(const QString& error);
    // The way is chosen and its capture object exists.
    void started(BrowserPageCapture::Way way);

private:
    void startDevTools(const QUrl& socket);
    void startGeneric();

    ScreenSource& m_screen;
    PageReportSlots m_slots;
    int m_timeoutMs = 5000;
    bool m_devToolsAllowed = true;
    QRect m_area;
    DevToolsPageFinder* m_finder = nullptr;
    DevToolsConnection* m_connection = nullptr;
    PageCapture* m_capture = nullptr;
    ScrollStitchCapture* m_stitch = nullptr;
};
