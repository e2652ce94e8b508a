#pragma once

#include "platform/DesktopShot.h"

#include <QDBusConnection>

// The desktop through KWin's own ScreenShot2 interface, for KDE Plasma
// sessions: KWin lets programs whose desktop entry asks for it
// (X-KDE-DBUS-Restricted-Interfaces) use it without a dialog, and the
// Screenshot portal of Plasma 5.27 needs parts of the workspace that are
// not always installed.
class KWinScreenshot {
public:
    explicit KWinScreenshot(QDBusConnection bus = QDBusConnection::sessionBus())
        : m_bus(std::move(bus)) {}

    static bool available(const QDBusConnection& bus);
    DesktopShot take(int timeoutMs = 10000);

private:
    QDBusConnection m_bus;
};
