#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

class DevToolsConnection;
class ScreenSource;

// The slots through which a browser add-in reports during a page capture:
// the scroll position before a step (then the step's length), and the view
// size it measured (NoReport when none came).  They live in the main window,
// which writes them when the add-in's messages arrive.
struct PageReportSlots {
    static constexpr qint32 NoReport = -555;
    qint32* scrollX;
    qint32* scrollY;
    qint32* viewWidth;
    qint32* viewHeight;
};

// Captures the whole page of a browser tab over its DevTools connection:
// the page is scrolled in half-view steps, row by row and tile by tile, and
// each newly revealed part is copied from the screen into one picture once
// the browser has painted it.  Elements that stay in place while the page
// scrolls (fixed or sticky headers, bars, buttons) are shown in the first
// tile only.  The page's scroll position and those elements are put back on
// every way out, as far as the browser still answers.
//
// A state machine driven by the browser's answers: start() returns at once;
// `finished` or `failed` follows.
class PageCapture : public QObject {
    Q_OBJECT
public:
    // `windowArea`: the browser window on the screen (without the window
    // manager's frame), where the page area is found from.
    PageCapture(DevToolsConnection& page, ScreenSource& screen, PageReportSlots slots,
                const QRect& windowArea, QObject* parent = nullptr);
    ~PageCapture() override;

    // Time limit of each call into the browser.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    void start();

    // The page area on the screen, known once the first tile is copied.
    QRect pageArea() const { return QRect(m_originX, m_originY, m_viewW, m_viewH); }
    int tiles() const { return m_tiles; }

Q_SIGNALS:
    // A scroll step goes to the browser now: the add-in may report meanwhile.
    void stepStarted();
    // A tile has been copied into the picture (the first is number 1).
    void tileCopied(int number);
    void finished(const QImage& page);
    // `error` names the browser call that failed and why.
    void failed(const QString& error);

private:
    struct Scroll {
        int left = 0;
        int top = 0;
        int clientW = 0;
        int clientH = 0;
    };
    using Next = void (PageCapture::*)(const Scroll&);

    // Runs one scroll expression in the page, waits until the browser has
    // painted its result, and goes on with `next` and the new position.
    void scroll(const QString& how, Next next);
    void onSetUp(const QJsonValue& value);
    void beginRow(const Scroll& at);
    void tile(const Scroll& at);
    void afterTileStep(const Scroll& at);
    void endRow(const Scroll& at);
    void afterRowStep(const Scroll& at);
    bool copyTile();
    void fail(const QString& error);
    // Puts the page back; `done` runs whatever the browser answers.
    void restore(std::function<void()> done);

    DevToolsConnection& m_page;
    ScreenSource& m_screen;
    PageReportSlots m_slots;
    QRect m_windowArea;
    int m_timeoutMs = 5000;
    QString m_stamp;
    bool m_running = false;
    bool m_fixedHidden = false;
    bool m_repaint = false; // the page changed without moving

    QImage m_image;
    int m_imageW = 0; // the part of m_image the page fills
    int m_imageH = 0;
    int m_savedLeft = 0;
    int m_savedTop = 0;
    int m_originX = 0;
    int m_originY = 0;
    int m_viewW = 0;
    int m_viewH = 0;
    int m_x = 0;
    int m_y = 0;
    int m_tileW = 0;
    int m_rowH = 0;
    bool m_firstRow = true;
    bool m_firstColumn = true;
    int m_tiles = 0;
    Scroll m_at;
};
