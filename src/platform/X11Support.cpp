/*
 * Finds Qt's X connection and the screen the program runs on, and wraps small blocking queries for
 * screens, atoms and properties. Each of them gives null or none instead of passing an error on.
 */
#include "platform/X11Support.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

namespace X11Support {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform offers the X11 interface too, with no
    // connection behind it (or one that failed to open): that is no X11.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

int defaultScreenNumber() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // Passing null makes xcb read DISPLAY: ":0.1" gives screen 1. When parsing fails, screen 0 is
    // used, and the host string is freed either way.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

xcb_screen_t* screen(xcb_connection_t* connection, int number) {
    if (!connection || number < 0)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // number counts down as the roots are walked, so 2 returns the third root. A number past the
    // last root ends the loop and gives null.
    for (; it.rem; --number, xcb_screen_next(&it)) {
        if (number == 0)
            return it.data;
    }
    return nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 0 is only_if_exists, so a missing atom is created rather than answered with none.
    const auto interned = reply(xcb_intern_atom_reply, connection,
                                xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name));
    return interned ? interned->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t name, xcb_atom_t type, uint32_t longs) {
    auto value = reply(xcb_get_property_reply, connection,
                       xcb_get_property(connection, 0, window, name, type, 0, longs));
    // A property type of none means the property is missing. Any other type must match the one
    // asked for, unless XCB_ATOM_ANY was given.
    if (!value || value->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && value->type != type))
        return nullptr;
    return value;
}

} // namespace X11Support
