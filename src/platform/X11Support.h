#pragma once

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <xcb/xcb.h>

// Small pieces the X11 parts of the platform layer share.
namespace X11Support {

// Replies and errors of xcb are malloc()ed and owned by the caller.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for the reply of a request, e.g. reply(xcb_get_geometry_reply, c,
// cookie); null on an error, which is dropped: a window that went away
// meanwhile is an ordinary answer here.  (Requests without a reply are
// sent _checked where they may fail, so their errors come back to us too
// instead of going to Qt's event queue.)
template <typename ReplyFunction, typename Cookie>
auto reply(ReplyFunction function, xcb_connection_t* connection, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    auto* result = function(connection, cookie, &error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(result)>>(result);
}

// Qt's live connection to the X server; null when the program does not run
// on X11 (Wayland, the offscreen platform) or the connection is broken.
// Every X11 facility starts from this and stands aside without it.
xcb_connection_t* qtConnection();

// The screen the program runs on: the one DISPLAY names (":0.1" is screen
// 1), which is the one Qt opened.
int defaultScreenNumber();

// The screen `number` of the connection; null when there is none.
xcb_screen_t* screen(xcb_connection_t* connection, int number);

xcb_atom_t atom(xcb_connection_t* connection, const char* name);

// The first `longs` 32-bit values of a window property of the type (or of
// any type for XCB_ATOM_ANY); null when the window is gone or the property
// is missing or of another format.
Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t name, xcb_atom_t type, uint32_t longs);

} // namespace X11Support
