/* Drags with the left button on a wlroots compositor, as a user's mouse
 * would:  pv-wlpointer WIDTH HEIGHT X1 Y1 X2 Y2  (output pixels). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "virtual-pointer-client-protocol.h"

/* Holds the first wl_seat announced; later seats are ignored, and it stays null if none is
   announced. */
static struct wl_seat* seat;
/* Bound in global(); main ends with status 4 if the first round trip leaves it null. */
static struct zwlr_virtual_pointer_manager_v1* manager;

/* Called for each global during main's first round trip; binds version 1 of the seat and of the
   virtual pointer manager. */
static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    (void)version;
    if (!strcmp(interface, wl_seat_interface.name) && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (!strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

/* A millisecond time from the monotonic clock, cut to 32 bits for the event time arguments, so it
   wraps after about 49 days. */
static uint32_t now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

/* The round trip waits until the compositor has handled every request sent so far, and then the
   sleep gives clients time to react. */
static void pause_ms(struct wl_display* display, int ms) {
    wl_display_roundtrip(display);
    usleep(ms * 1000);
}

int main(int argc, char** argv) {
    /* Exit status 2 means bad usage, 3 means no display, 4 means no virtual pointer protocol, and
       0 means the drag was sent. */
    if (argc != 7) {
        fprintf(stderr, "usage: pv-wlpointer WIDTH HEIGHT X1 Y1 X2 Y2\n");
        return 2;
    }
    /* The positions are read against WIDTH and HEIGHT as extents, so X1 = 960 with WIDTH = 1920
       puts the pointer in the middle of the output. */
    const uint32_t w = atoi(argv[1]), h = atoi(argv[2]);
    const uint32_t x1 = atoi(argv[3]), y1 = atoi(argv[4]), x2 = atoi(argv[5]), y2 = atoi(argv[6]);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "pv-wlpointer: no Wayland display\n");
        return 3;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "pv-wlpointer: no virtual pointer protocol\n");
        return 4;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    /* Clients learn of the new pointer first, and bind it. */
    pause_ms(display, 500);
    const uint32_t button = 0x110; /* BTN_LEFT */
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x1, y1, w, h);
    zwlr_virtual_pointer_v1_frame(pointer);
    pause_ms(display, 200);
    /* State 1 presses the button and 0 releases it; the frame after each event closes the group. */
    zwlr_virtual_pointer_v1_button(pointer, now(), button, 1);
    zwlr_virtual_pointer_v1_frame(pointer);
    pause_ms(display, 100);
    /* Four quarter steps: from (100,100) to (300,500) the pointer passes through (150,200),
       (200,300), (250,400) and (300,500) before the release. */
    for (int step = 1; step <= 4; ++step) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x1 + (x2 - x1) * step / 4,
                                                y1 + (y2 - y1) * step / 4, w, h);
        zwlr_virtual_pointer_v1_frame(pointer);
        pause_ms(display, 50);
    }
    pause_ms(display, 100);
    zwlr_virtual_pointer_v1_button(pointer, now(), button, 0);
    zwlr_virtual_pointer_v1_frame(pointer);
    pause_ms(display, 200);
    zwlr_virtual_pointer_v1_destroy(pointer);
    /* Makes sure the destroy request reaches the compositor before the connection is closed. */
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
