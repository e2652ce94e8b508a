#pragma once

#include "platform/DesktopShot.h"

#include <QDBusConnection>

// The desktop through org.freedesktop.portal.Screenshot: asked without the
// portal's dialog first, with it when the portal will not do without.  The
// picture is read from the file the portal names; that file is removed
// when it lies in a folder others can write to (some portals write a fixed,
// world-readable /tmp/out.png that nobody else should see or replace).
class PortalScreenshot {
public:
    explicit PortalScreenshot(QDBusConnection bus = QDBusConnection::sessionBus())
        : m_bus(std::move(bus)) {}

    static bool available(const QDBusConnection& bus);
    DesktopShot take(bool interactive = false, int timeoutMs = 30000);

    // Reads the picture at the portal's `uri` and removes a shared file.
    static DesktopShot readAnswer(const QString& uri);
    // Whether `path` lies in a folder that other users can write to.
    static bool inSharedFolder(const QString& path);

private:
    QDBusConnection m_bus;
};
