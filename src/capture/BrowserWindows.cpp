/*
 * Tells whether an X window class belongs to one of the listed Chromium-family browsers.
 */
#include "capture/BrowserWindows.h"

#include <QStringList>

namespace BrowserWindows {

bool isChromiumClass(const QString& windowClass) {
    static const QStringList browsers{
        QStringLiteral("Chromium"),       QStringLiteral("Chromium-browser"),
        QStringLiteral("Google-chrome"),  QStringLiteral("Google-chrome-beta"),
        QStringLiteral("Brave-browser"),  QStringLiteral("Microsoft-edge"),
        QStringLiteral("Vivaldi-stable"), QStringLiteral("Opera")};
    // The whole class must equal one entry, ignoring case: "google-chrome" matches,
    // "Google-chrome-unstable" does not.
    return browsers.contains(windowClass, Qt::CaseInsensitive);
}

} // namespace BrowserWindows
