/*
 * Every capture runs through here: the three global hot keys, the picker button and requests from
 * outside (captureFor) all reach capture(). capture() grabs the desktop or a window into the
 * ScreenGrabber, may let the user cut a region out of the frozen frame, and passes the picture to
 * deliver(). deliver() either answers the pending m_external callback or writes a capture document
 * and opens a tab. busy.Capturing keeps captures from overlapping; a browser-page capture ends
 * asynchronously and holds the flag until endBrowserPage(). After each grab the next frame is
 * prepared on a zero-delay timer.
 */
#include "app/CaptureCommands.h"

#include "app/DesktopKeyBindings.h"
#include "app/MainState.h"
#include "app/UserMessages.h"
#include "capture/BrowserPageCapture.h"
#include "capture/BrowserWindows.h"
#include "capture/CaptureDocument.h"
#include "capture/HotKeyRegistration.h"
#include "capture/HotKeyTable.h"
#include "capture/RegionSelector.h"
#include "capture/ScreenGrabber.h"
#include "capture/WindowPicker.h"
#include "common/Prompter.h"
#include "platform/GlobalHotKeys.h"
#include "platform/ScreenSource.h"
#include "platform/SharedCaptureBlock.h"
#include "platform/WindowSystem.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace {

// How long after the start the first frame is prepared.
constexpr int FirstPreparationDelayMs = 500;

} // namespace

CaptureCommands::CaptureCommands(Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host)) {
    // If any of screen, windows or hot keys is missing, no grabber is made: available() is false,
    // capture() returns at once and captureFor() answers Failed.
    if (!m_host.screen || !m_host.windows || !m_host.hotKeys)
        return;
    m_grabber = std::make_unique<ScreenGrabber>(*m_host.screen);
    // Describes the binding for the id, registers it, and routes its activation to the given slot;
    // ids 1, 2 and 3 are window, desktop and browser.
    const auto hotKey = [this](int id, void (CaptureCommands::*handler)()) {
        m_host.hotKeys->describeKey(id, DesktopKeyBindings::describe(id));
        auto* key = new HotKeyRegistration(*m_host.hotKeys, id, this);
        connect(key, &HotKeyRegistration::activated, this, handler);
        return key;
    };
    m_windowKey = hotKey(1, &CaptureCommands::captureForegroundWindow);
    m_desktopKey = hotKey(2, &CaptureCommands::captureDesktop);
    m_browserKey = hotKey(3, &CaptureCommands::captureBrowser);
    // A window of its own, not a child: it must show while the main window
    // is hidden.
    m_picker = std::make_unique<WindowPicker>(*m_host.windows, *m_host.hotKeys);
    m_overlay = std::make_unique<RegionSelector>();
    // The lambda captures the window-system pointer, not this.
    m_overlay->setPointerSource([windows = m_host.windows] { return windows->pointer(); });
    // The first frame's memory (a shared segment cleared, a grab, a frame
    // filled) is made once the program is up: the start must not wait for
    // it, and a capture before then only pays for fresh pages.
    QTimer::singleShot(FirstPreparationDelayMs, this, [this] { m_grabber->prepareNextFrame(); });
}

void CaptureCommands::prepareNextFrame() {
    // The next capture's memory is made ready while nothing waits for it,
    // so a hot key never pays for fresh pages.
    QTimer::singleShot(0, this, [this] { m_grabber->prepareNextFrame(); });
}

CaptureCommands::~CaptureCommands() = default;

void CaptureCommands::loadHotKeys() {
    Preferences& prefs = m_host.prefs;
    struct Entry {
        HotKeyRegistration* key;
        QString* text;
        int fallback; // position of the default in the hot-key list
    };
    // Each hot key is paired with its preference text, which the second loop rewrites in place.
    const Entry entries[] = {
        {m_windowKey, &prefs.HotKey, HotKeyTable::DefaultWindowPosition},
        {m_desktopKey, &prefs.HotKeyFullScreen, HotKeyTable::DefaultDesktopPosition},
        {m_browserKey, &prefs.HotKeyIE, HotKeyTable::DefaultBrowserPosition}};
    // Emitted with the texts as stored, before the loop below rewrites them.
    Q_EMIT hotKeysChanged(prefs.HotKey, prefs.HotKeyFullScreen, prefs.HotKeyIE);
    // All three go first, so that two keys that swap combinations do not
    // refuse each other's.
    for (const Entry& e : entries) {
        if (e.key)
            e.key->setEnabled(false);
    }
    for (const Entry& e : entries) {
        // The stored text is parsed, with the default list item's text as the fallback.
        const HotKeyTable::StoredHotKey stored =
            HotKeyTable::fromStored(*e.text, HotKeyTable::texts().at(e.fallback));
        // What goes back to the store at exit: the list item's own
        // spelling, or nothing for a combination the list does not have.
        *e.text = HotKeyTable::toStored(stored.position);
        if (e.key) {
            // The key is set while it is still disabled and only then enabled, so it comes back
            // with the new combination.
            e.key->setKey(stored.key);
            e.key->setEnabled(true);
        }
    }
}

bool CaptureCommands::hotKeyFree(const QString& combination) const {
    // A combination that does not parse counts as free, and so does any combination when there are
    // no global hot keys.
    const std::optional<quint16> value = HotKeyTable::valueOf(combination);
    if (!value || !m_host.hotKeys)
        return true;
    // A combination that one of our own registered keys holds is reported free, because
    // loadHotKeys() disables all three before registering again.
    for (const HotKeyRegistration* key : {m_windowKey, m_desktopKey, m_browserKey}) {
        if (key && key->isRegistered() && key->key() == *value)
            return true;
    }
    // A trial registration under an id no hot key uses, given back at once.
    constexpr int TrialId = 0x7FFF;
    // Success means no other program holds it; the trial registration is dropped at once so
    // nothing stays bound.
    const bool free = m_host.hotKeys->registerKey(TrialId, HotKeyTable::keysymOf(*value),
                                                  HotKeyTable::modifiersOf(*value));
    if (free)
        m_host.hotKeys->unregisterKey(TrialId);
    return free;
}

QStringList CaptureCommands::refusedHotKeys() const {
    const Preferences& prefs = m_host.prefs;
    const struct {
        const HotKeyRegistration* key;
        const QString& text;
        const char* capture;
    } keys[] = {{m_windowKey, prefs.HotKey, "the foreground window"},
                {m_desktopKey, prefs.HotKeyFullScreen, "the desktop"},
                {m_browserKey, prefs.HotKeyIE, "Chromium"}};
    QStringList lines;
    // When the backend binds no keys at all, the single tray hint replaces the per-key lines.
    if (m_host.hotKeys && !m_host.hotKeys->bindsKeys())
        return {DesktopKeyBindings::trayHint()};
    for (const auto& k : keys) {
        // A key of 0 means none was set and is not listed; a set key that failed to register is.
        if (k.key && k.key->key() != 0 && !k.key->isRegistered())
            lines << QStringLiteral("No hot key for %1: %2 is in use by another program")
                         .arg(QLatin1String(k.capture), k.text);
    }
    return lines;
}

void CaptureCommands::onHotKey(CaptureKind kind) {
    if (!m_host.busy.captureAllowed())
        return;
    m_host.endCommentEdit();
    capture(kind, false);
}

void CaptureCommands::captureForegroundWindow() {
    onHotKey(CaptureKind::ForegroundWindow);
}

void CaptureCommands::captureDesktop() {
    onHotKey(CaptureKind::Desktop);
}

void CaptureCommands::captureBrowser() {
    onHotKey(CaptureKind::BrowserPage);
}

void CaptureCommands::pickAndCapture() {
    // Also refuses while a capture runs, because it hides the main window before capture() could
    // bail out on Capturing.
    if (!m_host.busy.captureAllowed() || m_host.busy.Capturing)
        return;
    m_host.endCommentEdit();
    m_host.window->hide(); // out of the way of the window to be picked
    capture(CaptureKind::ForegroundWindow, true);
}

quint32 CaptureCommands::pickWindow() {
    QEventLoop wait;
    connect(m_picker.get(), &WindowPicker::closed, &wait, &QEventLoop::quit);
    m_picker->show();
    wait.exec();
    return m_picker->pickedWindow();
}

void CaptureCommands::closeModalWindows() {
    // Newest first, and never more often than there are windows.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_host.window)
            break;
        if (!modal->close())
            break;
    }
}

bool CaptureCommands::grabWindow(CaptureKind kind, bool pick, std::optional<BusyCursor>& busy) {
    ScreenGrabber& grab = *m_grabber;
    quint32 target = 0;
    // The picker runs for an explicit pick, or for a window capture when the preferences ask to
    // select the window; the busy cursor is off while the user points and comes back afterwards.
    if (pick || (kind == CaptureKind::ForegroundWindow && m_host.prefs.SelectWindow)) {
        busy.reset();
        target = pickWindow();
        if (!target) {
            refuse(CaptureRequest::Outcome::Cancelled, QStringLiteral("no window was picked"));
            return false;
        }
        busy.emplace();
    } else {
        target = m_host.windows->activeWindow();
    }
    // A target of 0 (no active window) or a window with no frame rectangle falls back to the whole
    // desktop.
    if (const std::optional<QRect> rect =
            target ? m_host.windows->frameRect(target) : std::nullopt) {
        grab.grabArea(*rect);
    } else {
        grab.grabDesktop(); // the window went away meanwhile
    }
    return true;
}

bool CaptureCommands::selectRegion(std::optional<BusyCursor>& busy) {
    ScreenGrabber& grab = *m_grabber;
    const QRect desktop = m_host.screen->virtualDesktop();
    busy.reset();
    // The busy cursor is cleared so the user can drag over the frozen bitmap.
    const std::optional<QRect> region = m_overlay->selectRegion(grab.bitmap(), desktop);
    if (!region) {
        grab.releaseBitmap();
        // An outside request gets the cancellation as its answer and nothing is shown; otherwise
        // the main window comes forward for the message.
        if (refuse(CaptureRequest::Outcome::Cancelled, QStringLiteral("no region was chosen")))
            return false;
        if (m_host.window->isVisible()) {
            m_host.window->raise();
            m_host.window->activateWindow();
        }
        m_host.prompter.information(QStringLiteral("Cropping Aborted"));
        return false;
    }
    // The region comes out of the frozen picture, not off the screen again:
    // the very pixels the user chose, and nothing that appeared meanwhile
    // (the overlay itself, a notification) can slip in.
    grab.cropBitmap(region->translated(-desktop.topLeft()));
    m_lastRegion = *region;
    Q_EMIT regionChosen(*region);
    m_host.drawMode();
    busy.emplace();
    return true;
}

void CaptureCommands::captureFor(CaptureRequest::Kind kind,
                                 std::function<void(const Taken&)> done) {
    using Kind = CaptureRequest::Kind;
    const auto answer = [&done](CaptureRequest::Outcome outcome, const QString& why) {
        done(Taken{outcome, QImage(), why});
    };
    if (!m_grabber)
        return answer(CaptureRequest::Outcome::Failed,
                      QStringLiteral("there is no screen to capture (an X11 display is needed)"));
    // A pending m_external means an outside request is still waiting for its picture.
    if (m_host.busy.Capturing || m_external)
        return answer(CaptureRequest::Outcome::Failed,
                      QStringLiteral("another capture is under way"));
    if (kind == Kind::LastRegion) {
        if (!m_lastRegion.isValid())
            return answer(CaptureRequest::Outcome::Failed,
                          QStringLiteral("no region has been captured yet"));
        // Clipped to the current desktop, so a region saved while a monitor was attached may now
        // be partly or wholly off screen.
        const QRect area = m_lastRegion.intersected(m_host.screen->virtualDesktop());
        if (area.isEmpty())
            return answer(CaptureRequest::Outcome::Failed,
                          QStringLiteral("the last region is off the screen now"));
        // This path needs no overlay and no picker: it grabs, copies out the picture, releases the
        // bitmap and answers synchronously.
        const FlagGuard capturing(m_host.busy.Capturing);
        m_grabber->releaseBitmap();
        m_grabber->setIncludePointer(m_host.prefs.IncludeMousePointer);
        m_grabber->grabArea(area);
        // Checked before the bitmap is read, so a screen error reaches the caller with the
        // source's own reason.
        if (const QString why = m_host.screen->lastError(); !why.isEmpty()) {
            m_grabber->releaseBitmap();
            return answer(CaptureRequest::Outcome::Failed, why);
        }
        const QImage picture = m_grabber->bitmap();
        m_grabber->releaseBitmap();
        prepareNextFrame();
        if (picture.isNull())
            return answer(CaptureRequest::Outcome::Failed, QStringLiteral("the grab failed"));
        return done(Taken{CaptureRequest::Outcome::Captured, picture, QString()});
    }
    // The callback is parked so that deliver() or refuse(), deep inside capture(), can answer it;
    // m_forceRegion matters only during this call.
    m_external = std::move(done);
    m_forceRegion = kind == Kind::Region;
    // Region and Desktop both grab the desktop; Region differs only through m_forceRegion.
    const CaptureKind how = kind == Kind::Window ? CaptureKind::ForegroundWindow
                            : kind == Kind::Page ? CaptureKind::BrowserPage
                                                 : CaptureKind::Desktop;
    capture(how, false);
    // A browser-page capture that started leaves Capturing set and m_external pending, so the
    // check below does not answer it; its finished or failed handler does.
    m_forceRegion = false;
    // Every way out of capture() that reached neither deliver() nor
    // refuse() got no picture.
    if (m_external && !m_host.busy.Capturing)
        refuse(CaptureRequest::Outcome::Failed, QStringLiteral("the grab failed"));
}

void CaptureCommands::showAsTab(const QImage& picture) {
    // A fresh timing, since the picture was grabbed earlier. deliver() makes a tab only when no
    // outside request is pending.
    CaptureTiming timing;
    deliver(picture, timing);
}

bool CaptureCommands::refuse(CaptureRequest::Outcome outcome, const QString& why) {
    if (!m_external)
        return false;
    // Moved out and cleared before the call, so a callback that starts another captureFor() finds
    // m_external empty.
    const auto done = std::move(m_external);
    m_external = nullptr;
    done(Taken{outcome, QImage(), why});
    return true;
}

void CaptureCommands::capture(CaptureKind kind, bool pick) {
    // A hot key pressed while a capture runs is dropped.
    if (m_host.busy.Capturing || !m_grabber)
        return;
    // Browser pages set and clear Capturing themselves, so they leave before the FlagGuard is
    // taken.
    if (kind == CaptureKind::BrowserPage)
        return captureBrowserPage(pick);
    const FlagGuard capturing(m_host.busy.Capturing);
    CaptureTiming timing;
    std::optional<BusyCursor> busy(std::in_place);
    // Lets pending non-input events run before the grab.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    timing.mark(CaptureTiming::Phase::Ready);

    ScreenGrabber& grab = *m_grabber;
    grab.releaseBitmap();
    grab.setIncludePointer(m_host.prefs.IncludeMousePointer);
    // Without a window list a window is captured as a region of the desktop.
    const bool windowAsRegion =
        kind == CaptureKind::ForegroundWindow && !m_host.windows->listsWindows();
    if (windowAsRegion)
        explainWindowAsRegion(busy);
    if (kind == CaptureKind::Desktop || windowAsRegion) {
        grab.grabDesktop();
        if (screenFailed())
            return;
        // Outside requests choose a region only when captureFor() asked for Region, and hot keys
        // follow the SelectScreenSize preference; a window taken as a region always asks.
        const bool region =
            windowAsRegion || (m_external ? m_forceRegion : m_host.prefs.SelectScreenSize);
        // False from selectRegion() means the user gave up and has already been told.
        if (region && grab.hasBitmap() && !selectRegion(busy))
            return;
    } else if (!grabWindow(kind, pick, busy) || screenFailed()) {
        return;
    }
    // With no bitmap the capture ends without a message; for an outside request, captureFor() then
    // answers Failed.
    if (!grab.hasBitmap())
        return;

    // Straight from the grabbed frame to the capture document: the
    // bitmap file of older versions would only be written and read back.
    const QImage picture = grab.bitmap();
    timing.mark(CaptureTiming::Phase::Grabbed);
    // Released and the next frame queued before the document write, which can take a while.
    grab.releaseBitmap();
    prepareNextFrame();
    busy.reset();
    deliver(picture, timing);
}

void CaptureCommands::deliver(const QImage& picture, CaptureTiming& timing) {
    // An outside request takes the picture, and no document or tab is made.
    if (m_external) {
        const auto done = std::move(m_external);
        m_external = nullptr;
        done(Taken{CaptureRequest::Outcome::Captured, picture, QString()});
        return;
    }
    const QString path =
        writeCaptureDocument(picture, m_host.tempFolder, m_host.pageCount(), &timing);
    // An empty path ends delivery with no tab.
    if (path.isEmpty())
        return;
    // The path is recorded in the session's run files before the tab is shown.
    m_host.files.RunFiles << path;
    m_host.addTab(path, picture);
    timing.mark(CaptureTiming::Phase::TabAdded);
    timing.report(picture.size());
    // Open dialogs are closed first; the request to show the main window is queued until control
    // returns to the event loop.
    closeModalWindows();
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT showMainRequested(); }, Qt::QueuedConnection);
}

bool CaptureCommands::screenFailed() {
    bool cancelled = false;
    // lastError() also reports a cancellation; a cancel is passed to an outside caller but never
    // shown as an error.
    const QString why = m_host.screen->lastError(&cancelled);
    if (why.isEmpty())
        return false;
    m_grabber->releaseBitmap();
    prepareNextFrame();
    const auto outcome =
        cancelled ? CaptureRequest::Outcome::Cancelled : CaptureRequest::Outcome::Failed;
    if (!refuse(outcome, why) && !cancelled)
        m_host.prompter.error(DesktopKeyBindings::screenUnreadable(why));
    return true;
}

void CaptureCommands::explainWindowAsRegion(std::optional<BusyCursor>& busy) {
    // Shown once per run, with the busy cursor lifted while the message is open.
    if (m_windowAsRegionExplained)
        return;
    m_windowAsRegionExplained = true;
    busy.reset();
    m_host.prompter.information(DesktopKeyBindings::windowNeedsRegion());
    busy.emplace();
}

void CaptureCommands::captureBrowserPage(bool pick) {
    if (!m_host.windows->listsWindows()) {
        const QString text = DesktopKeyBindings::browserNeedsDebuggingPort();
        if (!refuse(CaptureRequest::Outcome::Failed, text))
            m_host.prompter.information(text);
        return;
    }
    // Set directly, not through FlagGuard, because the capture outlives this call; every exit path
    // goes through endBrowserPage(), which clears it.
    m_host.busy.Capturing = true;
    m_pageTiming = std::make_unique<CaptureTiming>();
    const quint32 target = pick ? pickWindow() : m_host.windows->activeWindow();
    if (pick && !target) {
        endBrowserPage();
        refuse(CaptureRequest::Outcome::Cancelled, QStringLiteral("no window was picked"));
        return;
    }
    // No target, or a window whose class is not Chromium's, ends the capture with an error.
    if (!target || !BrowserWindows::isChromiumClass(m_host.windows->windowClass(target))) {
        endBrowserPage();
        const QString text = QStringLiteral("The foreground application is not Chromium!");
        if (!refuse(CaptureRequest::Outcome::Failed, text))
            m_host.prompter.error(text);
        return;
    }
    // The add-in learns from the block which window to report to.
    SharedCaptureBlock block;
    if (!block.isValid() || !m_host.pageSlots) {
        endBrowserPage();
        refuse(CaptureRequest::Outcome::Failed,
               QStringLiteral("the shared capture block is missing"));
        return;
    }
    block.setWindowId(quint32(m_host.window->winId()));
    PageSlots& slots = *m_host.pageSlots;
    // Given pointers to the four PageSlots fields that the add-in's reports fill.
    m_page = new BrowserPageCapture(
        *m_host.screen,
        {&slots.PageScrollX, &slots.PageScrollY, &slots.PageViewWidth, &slots.PageViewHeight},
        this);
    m_pageCursor = std::make_unique<BusyCursor>();
    connect(m_page, &BrowserPageCapture::finished, this,
            [this](const QImage& page, BrowserPageCapture::Way way) {
                m_pageTiming->mark(CaptureTiming::Phase::Grabbed);
                // The timing is taken out first, because endBrowserPage() resets m_pageTiming.
                const std::unique_ptr<CaptureTiming> timing = std::move(m_pageTiming);
                endBrowserPage();
                // Capturing stays on while the document is written.
                const FlagGuard capturing(m_host.busy.Capturing);
                Q_EMIT statusChanged(BrowserPageCapture::describe(way));
                deliver(page, *timing);
            });
    connect(m_page, &BrowserPageCapture::failed, this, [this](const QString& error) {
        endBrowserPage();
        const QString text = QStringLiteral("The page could not be captured:\r") + error;
        if (!refuse(CaptureRequest::Outcome::Failed, text))
            m_host.prompter.error(text);
    });
    m_page->start(target);
}

void CaptureCommands::endBrowserPage() {
    if (m_page) {
        // Disconnected first so that a late finished or failed signal cannot run a handler after
        // the capture has ended; deleteLater because this can run inside one of its own signals.
        m_page->disconnect(this);
        m_page->deleteLater();
        m_page = nullptr;
    }
    m_pageCursor.reset();
    m_pageTiming.reset();
    m_host.busy.Capturing = false;
}
