// A top-level window with a known picture for the capture tests.
//
//   pv-testwindow X Y WIDTH HEIGHT CHILD_X CHILD_Y CHILD_WIDTH CHILD_HEIGHT TITLE
//
// Shows the quadrants of TestPattern.h with a child window "button" at the
// given place, sets WM_CLASS ("pvtest", "PvTest") and the title, prints
// "window=<id> child=<id>" (decimal) once both are on the screen and, when a
// window manager runs, it manages the window, and runs until killed.  Assumes a TrueColor screen of
// depth 24 or 32, where a pixel value is 0xRRGGBB.

#include "XDisplay.h"

#include "TestPattern.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void fill(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc, uint32_t colour, int x,
          int y, int width, int height) {
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t rect{int16_t(x), int16_t(y), uint16_t(width), uint16_t(height)};
    xcb_poly_fill_rectangle(c, drawable, gc, 1, &rect);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr,
                     "usage: %s X Y WIDTH HEIGHT CHILD_X CHILD_Y CHILD_WIDTH "
                     "CHILD_HEIGHT TITLE\n",
                     argv[0]);
        return 2;
    }
    int v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = std::atoi(argv[i + 1]);
    const int x = v[0], y = v[1], width = v[2], height = v[3];
    const std::string title = argv[9];
    if (width <= 0 || height <= 0 || v[6] <= 0 || v[7] <= 0) {
        std::fprintf(stderr, "%s: sizes must be positive\n", argv[0]);
        return 2;
    }

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = openDefaultScreen(argv[0], &c);
    if (!screen)
        return 1;

    // The picture lives in a background pixmap, so the server itself
    // repaints every exposed part at once and a capture never sees a window
    // waiting for its owner to redraw.
    const xcb_pixmap_t picture = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, picture, screen->root, uint16_t(width),
                      uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, picture, 0, nullptr);
    const int half_w = width / 2, half_h = height / 2;
    using namespace TestPattern;
    fill(c, picture, gc, pixel(0, 0, width, height), 0, 0, half_w, half_h);
    fill(c, picture, gc, pixel(half_w, 0, width, height), half_w, 0, width - half_w, half_h);
    fill(c, picture, gc, pixel(0, half_h, width, height), 0, half_h, half_w, height - half_h);
    fill(c, picture, gc, pixel(half_w, half_h, width, height), half_w, half_h, width - half_w,
         height - half_h);

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t windowValues[] = {picture,
                                     XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y),
                      uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, windowValues);
    const xcb_window_t child = xcb_generate_id(c);
    const uint32_t childValues[] = {Button, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, child, window, int16_t(v[4]), int16_t(v[5]),
                      uint16_t(v[6]), uint16_t(v[7]), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, childValues);

    static const char wmClass[] = "pvtest\0PvTest";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"),
                        atom(c, "UTF8_STRING"), 8, uint32_t(title.size()), title.data());
    // WM_NORMAL_HINTS with USPosition | USSize: the window manager keeps the
    // place asked for instead of choosing one.
    uint32_t hints[18] = {1 | 2, uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);

    // Requests about the window (activate, frame extents) count only once
    // the window manager has taken it over and set WM_STATE on it.
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    xcb_get_property_reply_t* check = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, screen->root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                         0, 1),
        nullptr);
    bool managed = !check || xcb_get_property_value_length(check) == 0;
    std::free(check);

    xcb_map_window(c, child);
    xcb_map_window(c, window);
    xcb_flush(c);

    bool windowShown = false, childShown = false, reported = false;
    pollfd connection{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                break;
            if (poll(&connection, 1, reported ? -1 : 500) == 0) {
                // A window manager that is still starting may lose the map
                // request and leave the window unmapped for good; ask again.
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    c, xcb_get_window_attributes(c, window), nullptr);
                if (attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED)
                    xcb_map_window(c, window);
                std::free(attributes);
                xcb_flush(c);
            }
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            windowShown = windowShown || expose->window == window;
            childShown = childShown || expose->window == child;
        } else if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            managed = managed || (property->window == window && property->atom == wmState &&
                                  property->state == XCB_PROPERTY_NEW_VALUE);
        }
        std::free(event);
        if (!reported && windowShown && childShown && managed) {
            // The backgrounds are painted before the Expose events are sent;
            // the round trip makes sure the server is past them all.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::printf("window=%u child=%u\n", window, child);
            std::fflush(stdout);
            reported = true;
        }
    }
    xcb_disconnect(c);
    return 0;
}
