// Another program holding a global key, for the tests of our hot keys.
//
//   pv-grabkey [--exact] [ctrl] [shift] [alt] KEY
//
// KEY is F1..F12 or a single letter or digit.  Grabs the combination on the
// root window, as a desktop program does, also with Num Lock and Caps Lock
// on unless --exact is given; prints "grabbed" and runs until killed, or
// prints "refused" and ends with 1 when another program holds it.

#include "XDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

xcb_keysym_t keysymOf(const std::string& name) {
    if (name.size() >= 2 && name[0] == 'F') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12)
            return xcb_keysym_t(0xffbe + n - 1); // XK_F1...
    }
    if (name.size() == 1 &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
        return xcb_keysym_t(name[0]); // Latin-1 keysyms are the characters
    return XCB_NO_SYMBOL;
}

} // namespace

int main(int argc, char** argv) {
    bool exact = false;
    uint16_t modifiers = 0;
    xcb_keysym_t keysym = XCB_NO_SYMBOL;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--exact")
            exact = true;
        else if (arg == "ctrl")
            modifiers |= XCB_MOD_MASK_CONTROL;
        else if (arg == "shift")
            modifiers |= XCB_MOD_MASK_SHIFT;
        else if (arg == "alt")
            modifiers |= XCB_MOD_MASK_1;
        else
            keysym = keysymOf(arg);
    }
    if (keysym == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "usage: %s [--exact] [ctrl] [shift] [alt] F1..F12|a-z|0-9\n", argv[0]);
        return 2;
    }

    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = openDefaultScreen(argv[0], &c);
    if (!screen)
        return 1;
    const xcb_window_t root = screen->root;

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
    xcb_key_symbols_free(symbols);
    if (!keycodes || keycodes[0] == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "%s: no key produces that symbol\n", argv[0]);
        return 1;
    }

    std::vector<uint16_t> variants{modifiers};
    if (!exact) {
        // Num Lock is Mod2 in the usual keyboard map, Xvfb's included.
        for (uint16_t extra : {uint16_t(XCB_MOD_MASK_LOCK), uint16_t(XCB_MOD_MASK_2),
                               uint16_t(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
            variants.push_back(modifiers | extra);
    }
    bool refused = false;
    for (const xcb_keycode_t* code = keycodes; *code != XCB_NO_SYMBOL; ++code) {
        for (uint16_t variant : variants) {
            xcb_generic_error_t* error = xcb_request_check(
                c, xcb_grab_key_checked(c, 1, root, variant, *code, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC));
            refused = refused || error;
            std::free(error);
        }
    }
    std::free(keycodes);
    std::puts(refused ? "refused" : "grabbed");
    std::fflush(stdout);
    if (refused) {
        xcb_disconnect(c);
        return 1;
    }
    while (xcb_generic_event_t* event = xcb_wait_for_event(c))
        std::free(event);
    xcb_disconnect(c);
    return 0;
}
