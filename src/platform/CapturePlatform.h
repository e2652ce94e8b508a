#pragma once

#include "platform/GlobalHotKeys.h"
#include "platform/ScreenSource.h"
#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The capture facilities of the desktop the program runs on, chosen once
// at start-up: X11's, or on a Wayland session the portals' (with grim or
// KWin's own interface for the pixels where they fit better).
struct CapturePlatform {
    enum class Kind { X11, Wayland, None };

    Kind kind = Kind::None;
    std::unique_ptr<ScreenSource> screen;
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<GlobalHotKeys> hotKeys;
    // One line for the log: what was chosen, with what.
    QString description;

    // Qt's platform plugin decides; "wayland" also when Qt was not asked
    // (no application yet) and only WAYLAND_DISPLAY is set.
    static Kind kindOf(const QString& platformName, const QByteArray& waylandDisplay,
                       const QByteArray& display);

    // Needs the application object.  Writes the description to the log.
    static CapturePlatform forThisSession();
};
