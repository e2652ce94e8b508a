/*
 * Opens the target through QDesktopServices and reports whether that worked.
 */
#include "platform/DesktopShell.h"

#include <QDesktopServices>

bool XdgDesktopShell::open(const QUrl& target) {
    return QDesktopServices::openUrl(target);
}
