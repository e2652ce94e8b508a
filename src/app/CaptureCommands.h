#pragma once

#include "app/CaptureRequest.h"
#include "capture/CaptureKind.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BusyCursor;
class GlobalHotKeys;
class Prompter;
class QImage;
class QWidget;
class ScreenSource;
class HotKeyRegistration;
class WindowPicker;
class RegionSelector;
class WindowSystem;
class ScreenGrabber;
struct BusyFlags;
struct PageSlots;
class BrowserPageCapture;
class CaptureTiming;
struct Preferences;
struct SessionFiles;

// The capture commands: the three global hot keys, the "Capture" button,
// the window picker, and capture, which turns the grabbed pixels into a
// new image tab.
class CaptureCommands : public QObject {
    Q_OBJECT
public:
    struct Host {
        Prompter& prompter;
        Preferences& prefs;
        BusyFlags& busy;
        SessionFiles& files;
        QString tempFolder;
        // The screen, the window system and the global hot keys; without
        // them (no X11) there are no captures.
        ScreenSource* screen = nullptr;
        WindowSystem* windows = nullptr;
        GlobalHotKeys* hotKeys = nullptr;
        // The main window: hidden for the picker, never closed as a modal.
        QWidget* window = nullptr;
        std::function<void()> endCommentEdit;
        // Pages of the page control: the "EMail" page and the image tabs.
        std::function<int()> pageCount;
        // A new tab for the capture document and the picture it holds.
        std::function<bool(const QString& path, const QImage& picture)> addTab;
        // The editor back to draw mode (after a region was chosen).
        std::function<void()> drawMode;
        // The slots the browser add-in's reports land in.
        PageSlots* pageSlots = nullptr;
    };
    explicit CaptureCommands(Host host, QObject* parent = nullptr);
    ~CaptureCommands() override;

    // False without a screen to grab.
    bool available() const { return m_grabber != nullptr; }

    // Reads the three capture hot keys from the preferences, shows them in
    // the caption and registers them (again, after the preferences' OK).
    void loadHotKeys();
    // Whether the combination can be registered now: true when one of our
    // own hot keys holds it, false when another program does.
    bool hotKeyFree(const QString& combination) const;
    // One line per capture whose chosen hot key the system refused.
    QStringList refusedHotKeys() const;
    // `pick` lets the user point at the window.
    void capture(CaptureKind kind, bool pick);

    // A capture asked for from outside the window (command line, D-Bus):
    // the picture, or why there is none, goes to `done` instead of a new
    // tab, and nothing is asked of the user beyond the capture itself.
    struct Taken {
        CaptureRequest::Outcome outcome = CaptureRequest::Outcome::Failed;
        QImage picture;
        QString why;
    };
    void captureFor(CaptureRequest::Kind kind, std::function<void(const Taken&)> done);
    // A picture taken by captureFor() into a new tab, as a hot key's.
    void showAsTab(const QImage& picture);
    // The part of the desktop the last region capture kept (virtual
    // desktop coordinates); "last-region" takes it again.
    QRect lastRegion() const { return m_lastRegion; }
    void setLastRegion(const QRect& region) { m_lastRegion = region; }

    // The picker and the region overlay, while a capture shows them.
    WindowPicker* windowPicker() const { return m_picker.get(); }
    RegionSelector* regionSelector() const { return m_overlay.get(); }

Q_SIGNALS:
    // The caption that names the three hot keys follows them.
    void hotKeysChanged(const QString& window, const QString& desktop, const QString& browser);
    // A capture became a tab: the main window to the front.
    void showMainRequested();
    // The status line says how a browser page was captured.
    void statusChanged(const QString& text);
    // The user dragged out a region; it becomes the last region.
    void regionChosen(const QRect& region);

public Q_SLOTS:
    void captureForegroundWindow();
    void captureDesktop();
    void captureBrowser();
    void pickAndCapture();

private:
    // Waits, with the windows alive, until the picker closes; its choice.
    quint32 pickWindow();
    // The foreground, picked or browser window into the grabber; false
    // when there is nothing to capture (the user has been told why).
    bool grabWindow(CaptureKind kind, bool pick, std::optional<BusyCursor>& busy);
    void onHotKey(CaptureKind kind);
    void prepareNextFrame();
    // With "Select size": the user drags the region out of the frozen
    // desktop the grabber holds, which keeps only that region.  False when
    // the user gave up (and has been told).
    bool selectRegion(std::optional<BusyCursor>& busy);
    void closeModalWindows();
    // The page of a browser window, captured while the windows stay alive;
    // Capturing stays set until it ends.
    void captureBrowserPage(bool pick);
    void endBrowserPage();
    // The picture into a capture document and a new tab.
    void deliver(const QImage& picture, CaptureTiming& timing);
    // Ends a capture asked for from outside that got no picture; false
    // for one of the window's own, which the caller then reports itself.
    bool refuse(CaptureRequest::Outcome outcome, const QString& why);
    // After a grab: true when the screen could not be read, and the user
    // (or the one who asked) has been told why.
    bool screenFailed();
    // Once a run: why a window capture becomes a region here.
    void explainWindowAsRegion(std::optional<BusyCursor>& busy);

    Host m_host;
    std::unique_ptr<ScreenGrabber> m_grabber;
    HotKeyRegistration* m_windowKey = nullptr;
    HotKeyRegistration* m_desktopKey = nullptr;
    HotKeyRegistration* m_browserKey = nullptr;
    std::unique_ptr<WindowPicker> m_picker;
    std::unique_ptr<RegionSelector> m_overlay;
    BrowserPageCapture* m_page = nullptr;
    std::unique_ptr<CaptureTiming> m_pageTiming;
    std::unique_ptr<BusyCursor> m_pageCursor;
    // Set while a capture asked for from outside runs.
    std::function<void(const Taken&)> m_external;
    bool m_forceRegion = false;
    bool m_windowAsRegionExplained = false;
    QRect m_lastRegion;
};
