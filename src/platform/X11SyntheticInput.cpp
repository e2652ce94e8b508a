/*
 * Sends made-up pointer motion and wheel button presses to the X server through the XTEST
 * extension on Qt's own xcb connection, and reads the pointer's position on the root window. Each
 * function fetches the connection afresh and does nothing, or returns an empty value, when there
 * is none. The functions that send input flush the connection so the server gets the events at
 * once.
 */
#include "platform/X11SyntheticInput.h"

#include "platform/X11Support.h"

#include <xcb/xtest.h>

namespace X11SyntheticInput {

namespace {

xcb_window_t rootWindow(xcb_connection_t* c) {
    const xcb_screen_t* screen = X11Support::screen(c, X11Support::defaultScreenNumber());
    return screen ? screen->root : XCB_NONE;
}

} // namespace

bool available() {
    xcb_connection_t* c = X11Support::qtConnection();
    if (!c)
        return false;
    // Asks for XTEST version 2.2; a missing reply, as when the server lacks the extension, counts
    // as unavailable.
    const auto version =
        X11Support::reply(xcb_test_get_version_reply, c, xcb_test_get_version(c, 2, 2));
    return version != nullptr;
}

QPoint pointer() {
    xcb_connection_t* c = X11Support::qtConnection();
    if (!c)
        return {};
    const auto at =
        X11Support::reply(xcb_query_pointer_reply, c, xcb_query_pointer(c, rootWindow(c)));
    return at ? QPoint(at->root_x, at->root_y) : QPoint();
}

void movePointer(const QPoint& to) {
    xcb_connection_t* c = X11Support::qtConnection();
    if (!c)
        return;
    // A motion event with detail 0 is an absolute move in root coordinates; the coordinates are
    // cut to 16 bits.
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, rootWindow(c), qint16(to.x()),
                        qint16(to.y()), 0);
    xcb_flush(c);
}

void turnWheel(bool down, int clicks) {
    xcb_connection_t* c = X11Support::qtConnection();
    if (!c)
        return;
    // X11 reports wheel notches as buttons 4 (up) and 5 (down), and each notch is one press
    // followed by one release.
    const quint8 button = down ? 5 : 4;
    // A `clicks` of zero or less sends nothing but still flushes.
    for (int i = 0; i < clicks; ++i) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c);
}

} // namespace X11SyntheticInput
