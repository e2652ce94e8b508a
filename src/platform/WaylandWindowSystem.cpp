#include "platform/WaylandWindowSystem.h"

#include <QCursor>

QPoint WaylandWindowSystem::pointer() {
    // Known only while it is over one of our own windows.
    return QCursor::pos();
}
