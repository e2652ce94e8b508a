#pragma once

#include <xcb/xcb.h>

#include <cstdio>

// Connects to the display of $DISPLAY and returns its default screen, or
// says why on stderr and returns null.
inline xcb_screen_t* openDefaultScreen(const char* program, xcb_connection_t** connection) {
    int screenNumber = 0;
    *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(*connection)) {
        std::fprintf(stderr, "%s: cannot open the display\n", program);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(*connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    return it.data;
}
