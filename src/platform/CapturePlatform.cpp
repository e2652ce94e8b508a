/*
 * Picks the screen, window and hot-key facilities for the running desktop session and bundles them
 * in one CapturePlatform. kindOf decides between X11, Wayland and none from Qt's platform name and
 * the two display variables, and forThisSession builds the matching set. On Wayland,
 * waylandPlatform hands an ordered list of desktop shooters to the screen source and picks the
 * portal's hot keys or unbound ones. On X11 the create functions supply all three parts, and the
 * kind falls back to None when no screen source results. The resulting description is written to
 * the log once.
 */
#include "platform/CapturePlatform.h"

#include "platform/GrimScreenshot.h"
#include "platform/KWinScreenshot.h"
#include "platform/PortalGlobalHotKeys.h"
#include "platform/PortalScreenshot.h"
#include "platform/UnboundGlobalHotKeys.h"
#include "platform/WaylandScreenSource.h"
#include "platform/WaylandWindowSystem.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(platformLog, "pictavo.platform")

CapturePlatform waylandPlatform() {
    // Starts as Kind::None with no parts; every field is set below before it is returned.
    CapturePlatform p;
    p.kind = CapturePlatform::Kind::Wayland;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QList<DesktopShooter> shooters;
    // KWin's own interface first on Plasma: its Screenshot portal may need
    // parts of the workspace that are missing, and then takes the portal
    // (and with it the hot keys) down when asked.
    if (KWinScreenshot::available(bus))
        shooters << DesktopShooter{QStringLiteral("KWin ScreenShot2"),
                                   [bus] { return KWinScreenshot(bus).take(); }};
    // Each shooter captures the bus by value and builds a fresh KWinScreenshot or PortalScreenshot
    // on every take, so nothing is held between captures.
    if (PortalScreenshot::available(bus))
        shooters << DesktopShooter{QStringLiteral("the Screenshot portal"),
                                   [bus] { return PortalScreenshot(bus).take(); }};
    if (GrimScreenshot::available())
        shooters << DesktopShooter{QStringLiteral("grim"), [] { return GrimScreenshot::take(); }};
    auto screen = std::make_unique<WaylandScreenSource>(shooters);
    // Read before the move on the next line, which leaves `screen` null.
    const QStringList ways = screen->ways();
    p.screen = std::move(screen);
    p.windows = std::make_unique<WaylandWindowSystem>();
    // Kept in a variable because the description below also needs it.
    const bool shortcuts = PortalGlobalHotKeys::available(bus);
    if (shortcuts)
        p.hotKeys = std::make_unique<PortalGlobalHotKeys>(bus);
    else
        p.hotKeys = std::make_unique<UnboundGlobalHotKeys>();
    // When ways() returns two names, say A and B, the text reads "pixels through A, then B"; with
    // none it names neither the portal nor grim.
    p.description =
        QStringLiteral("Wayland session: pixels through %1; hot keys %2; no window list, so "
                       "window captures are regions; X11 client messages and the capture "
                       "block's window id are not used")
            .arg(ways.isEmpty() ? QStringLiteral("nothing (no portal, no grim)")
                                : ways.join(QStringLiteral(", then ")),
                 shortcuts ? QStringLiteral("through the GlobalShortcuts portal")
                           : QStringLiteral("from the desktop's keyboard settings "
                                            "(no GlobalShortcuts portal)"));
    return p;
}

} // namespace

CapturePlatform::Kind CapturePlatform::kindOf(const QString& platformName,
                                              const QByteArray& waylandDisplay,
                                              const QByteArray& display) {
    // A prefix match, so any platform plugin name beginning with "wayland" counts as Wayland.
    if (platformName.startsWith(QLatin1String("wayland")))
        return Kind::Wayland;
    if (platformName == QLatin1String("xcb"))
        return Kind::X11;
    // Worked case: no platform name, WAYLAND_DISPLAY "wayland-0" and DISPLAY empty gives Wayland;
    // with DISPLAY also set, the next test gives X11.
    if (platformName.isEmpty() && !waylandDisplay.isEmpty() && display.isEmpty())
        return Kind::Wayland;
    if (platformName.isEmpty() && !display.isEmpty())
        return Kind::X11;
    // Any other plugin name, such as "offscreen", or no display at all gives None.
    return Kind::None;
}

CapturePlatform CapturePlatform::forThisSession() {
    const Kind kind =
        kindOf(QGuiApplication::platformName(), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
    CapturePlatform p;
    if (kind == Kind::Wayland) {
        // Replaces the whole default object, kind and description included.
        p = waylandPlatform();
    } else {
        p.screen = createX11ScreenSource();
        p.windows = createX11WindowSystem();
        p.hotKeys = createX11GlobalHotKeys();
        // Only the screen source decides the kind; windows and hot keys are kept even when it is
        // missing.
        p.kind = p.screen ? Kind::X11 : Kind::None;
        p.description = p.screen ? QStringLiteral("X11 session: screen, windows and hot keys "
                                                  "through X11")
                                 : QStringLiteral("no X11 and no Wayland session (platform "
                                                  "\"%1\"): no captures")
                                       .arg(QGuiApplication::platformName());
    }
    qCInfo(platformLog).noquote() << p.description;
    return p;
}
