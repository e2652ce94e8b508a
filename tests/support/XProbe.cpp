/*
 * Queries an X server directly over xcb to see windows as the server and the window manager see
 * them: ICCCM and EWMH state, mapping, frame parent, title, owner process, screen area, focus,
 * pixels and the windows of a process. A probe connects when constructed, to the given display or
 * else the test session's; when that fails each query returns an empty, zero, false or Absent
 * answer without contacting the server. syncWithWindowManager lazily creates a hidden window and
 * uses a frame-extents request as a round trip through the window manager. waitUntilManaged and
 * waitUntilMinimized poll these queries through waitUntil, each on a connection of its own.
 */
#include "XProbe.h"

#include "TestEnvironment.h"
#include "WaitFor.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>

namespace {

// Owns a reply that xcb allocated with malloc and frees it with std::free; a failed request leaves
// it null, so each caller tests it before use.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw) {
    return Reply<T>(raw, &std::free);
}

} // namespace

XProbe::XProbe(const QString& display) {
    // An empty argument falls back to the test session's display; with neither the probe stays
    // unconnected.
    const QByteArray name = (display.isEmpty() ? TestEnvironment::display() : display).toLatin1();
    if (name.isEmpty())
        return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name.constData(), &screenNumber);
    // xcb_connect returns a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display name chose: ":1.1" gives screenNumber 1, the second root.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    // m_connection is set only on success, so every query can use it as the connected test.
    m_connection = c;
    m_root = it.data->root;
}

XProbe::~XProbe() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

quint32 XProbe::atom(const char* name) const {
    if (!m_connection)
        return XCB_ATOM_NONE;
    // only_if_exists is 0, so the server creates the atom when it is new; a failed request gives
    // XCB_ATOM_NONE.
    auto r = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
        nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool XProbe::syncWithWindowManager(int timeoutMs) {
    if (!m_connection)
        return false;
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    // The window is created once per probe and reused by later calls.
    if (!m_syncWindow) {
        // Never mapped, so the window manager only ever answers requests about it.
        m_syncWindow = xcb_generate_id(m_connection);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1x1 window off the screen that listens for property changes, so the window manager's
        // answer arrives as a PropertyNotify event.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_syncWindow, m_root, -10, -10, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
    }
    // Deleting the property first makes the window manager's reply a fresh new-value change, even
    // when an earlier call already had it set.
    xcb_delete_property(m_connection, m_syncWindow, extents);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = m_syncWindow;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    // Sent to the root with both substructure masks, the way EWMH client messages reach the window
    // manager.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    // The round trip also puts the server past whatever others sent before.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));

    const QDeadlineTimer deadline(timeoutMs);
    pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    for (;;) {
        // Drains every queued event; all but the awaited property change are discarded.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            bool answered = false;
            // The mask strips the bit that marks events delivered through send_event.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                answered = p->window == m_syncWindow && p->atom == extents &&
                           p->state == XCB_PROPERTY_NEW_VALUE;
            }
            std::free(event);
            if (answered)
                return true;
        }
        // A broken connection or an expired deadline ends the wait with false.
        if (xcb_connection_has_error(m_connection) || deadline.hasExpired())
            return false;
        // Sleeps until the socket has data or the remaining time runs out; at least 1 ms, because
        // a timeout of 0 would make poll return at once and spin.
        poll(&fd, 1, int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

// Reads the first 32-bit word of WM_STATE, asking for two longs; a missing, short or non-32-bit
// property counts as Absent, and the raw state number becomes the WmState.
XProbe::WmState XProbe::wmState(quint32 window) const {
    if (!m_connection)
        return WmState::Absent;
    const xcb_atom_t wmStateAtom = atom("WM_STATE");
    auto r = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, wmStateAtom, wmStateAtom, 0, 2),
        nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return WmState::Absent;
    return WmState(*static_cast<const uint32_t*>(xcb_get_property_value(r.get())));
}

bool XProbe::viewable(quint32 window) const {
    if (!m_connection)
        return false;
    auto r = reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // Viewable means the window and all its ancestors are mapped, not merely the window itself.
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XProbe::overrideRedirect(quint32 window) const {
    if (!m_connection)
        return false;
    auto r = reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return r && r->override_redirect;
}

quint32 XProbe::parent(quint32 window) const {
    if (!m_connection)
        return 0;
    auto tree =
        reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    return tree ? tree->parent : 0;
}

// Managed means Normal state, viewable, and reparented into a frame: a parent other than the root.
// A failed tree query gives parent 0, which also counts as not managed.
bool XProbe::managed(quint32 window) const {
    if (wmState(window) != WmState::Normal || !viewable(window))
        return false;
    const quint32 frame = parent(window);
    return frame && frame != m_root;
}

bool XProbe::minimized(quint32 window) const {
    // Either the ICCCM Iconic state or the EWMH hidden flag counts as minimized.
    return wmState(window) == WmState::Iconic || hasNetWmState(window, "_NET_WM_STATE_HIDDEN");
}

// Returns at most 64 atoms, the long length asked for; the value length is in bytes, so 12 bytes
// give 3 atoms. A missing property or one not in 32-bit format gives an empty list.
QList<quint32> XProbe::atomList(quint32 window, const char* property) const {
    QList<quint32> atoms;
    if (!m_connection)
        return atoms;
    auto r = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!r || r->format != 32)
        return atoms;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
        atoms << values[i];
    return atoms;
}

bool XProbe::hasNetWmState(quint32 window, const char* state) const {
    return atomList(window, "_NET_WM_STATE").contains(atom(state));
}

bool XProbe::hasWindowType(quint32 window, const char* type) const {
    return atomList(window, "_NET_WM_WINDOW_TYPE").contains(atom(type));
}

QString XProbe::title(quint32 window) const {
    if (!m_connection)
        return {};
    // Prefers the EWMH name and falls back to the ICCCM one; either is accepted in any 8-bit type
    // and decoded as UTF-8, up to 1024 longs (4096 bytes).
    for (const xcb_atom_t property : {atom("_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        auto r = reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr));
        if (r && r->format == 8 && r->type != XCB_ATOM_NONE)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                                     xcb_get_property_value_length(r.get()));
    }
    return {};
}

qint64 XProbe::pid(quint32 window) const {
    if (!m_connection)
        return 0;
    auto r = reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    // 0 stands for "no process known", as in the early returns above.
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

QRect XProbe::area(quint32 window) const {
    if (!m_connection)
        return {};
    auto geometry = reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    // The origin is translated to root coordinates, so a reparented window reports its place on
    // the screen, not its place in the frame; the size is the window's own, without the frame.
    auto origin = reply(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

quint32 XProbe::activeWindow() const {
    if (!m_connection)
        return 0;
    auto r = reply(
        xcb_get_property_reply(m_connection,
                               xcb_get_property(m_connection, 0, m_root, atom("_NET_ACTIVE_WINDOW"),
                                                XCB_ATOM_WINDOW, 0, 1),
                               nullptr));
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

quint32 XProbe::inputFocus() const {
    if (!m_connection)
        return 0;
    auto r =
        reply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return r ? r->focus : 0;
}

QImage XProbe::grab(const QRect& wanted) const {
    if (!m_connection)
        return {};
    // An empty rectangle grabs the whole root window.
    const QRect area = wanted.isEmpty() ? this->area(m_root) : wanted;
    auto r = reply(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    // The test sessions run at depth 24 with 32 bits a pixel, 0xRRGGBB.
    if (!r || xcb_get_image_data_length(r.get()) != area.width() * area.height() * 4)
        return {};
    // Any other pixel layout failed the length check above and gave an empty image.
    QImage image(area.size(), QImage::Format_RGB32);
    const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(r.get()));
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xff000000u | pixels[y * area.width() + x]; // RGB32 wants 0xff on top
    }
    return image;
}

QList<quint32> XProbe::windowsOf(qint64 processId, bool viewableOnly) const {
    QList<quint32> found;
    // A process id of 0 or below matches nothing.
    if (!m_connection || processId <= 0)
        return found;
    // Level by level, every request of a level sent before the first reply
    // is read: the session holds some hundred windows, tray and frames
    // included, and a probe runs many times a second.
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    QList<xcb_window_t> level{m_root};
    // Breadth-first from the root, at most 8 levels deep, so windows higher in the tree come first
    // in the result.
    for (int depth = 0; depth < 8 && !level.isEmpty(); ++depth) {
        QList<xcb_query_tree_cookie_t> trees;
        QList<xcb_get_property_cookie_t> pids;
        for (const xcb_window_t w : std::as_const(level)) {
            // Both requests for the whole level are queued before any reply is read, so a level
            // costs one round trip instead of two per window.
            trees << xcb_query_tree(m_connection, w);
            pids << xcb_get_property(m_connection, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        }
        QList<xcb_window_t> next;
        for (qsizetype i = 0; i < level.size(); ++i) {
            auto tree = reply(xcb_query_tree_reply(m_connection, trees[i], nullptr));
            auto p = reply(xcb_get_property_reply(m_connection, pids[i], nullptr));
            if (p && p->format == 32 && xcb_get_property_value_length(p.get()) >= 4 &&
                *static_cast<const uint32_t*>(xcb_get_property_value(p.get())) == processId) {
                if (!viewableOnly || viewable(level[i]))
                    found << level[i];
                continue; // a toolkit's own child windows are no top-levels
            }
            // A window without the pid, such as a window manager's frame, is searched through, so
            // the client inside it is found one level deeper.
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k)
                    next << children[k];
            }
        }
        level = next;
    }
    return found;
}

// True only when another client holds the keyboard; a grab that succeeds, or that fails for
// another reason, gives false.
bool XProbe::keyboardGrabbed() const {
    if (!m_connection)
        return false;
    // Grab and let go in one go: the server handles both before another
    // client's request comes between, so no program loses a grab to us.
    const auto cookie = xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // The ungrab is sent before the grab's reply is read, so both requests reach the server back
    // to back.
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    auto r = reply(xcb_grab_keyboard_reply(m_connection, cookie, nullptr));
    return r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

::testing::AssertionResult waitUntilManaged(quint32 window, int timeoutMs) {
    XProbe x;
    // Without a session this fails at once instead of waiting out the timeout.
    if (!x.connected())
        return ::testing::AssertionFailure() << "no test X session";
    // The window appears in hex in the message: window 4194305 shows as 0x400001.
    return waitUntil([&] { return x.managed(window); },
                     QStringLiteral("the window manager to manage window 0x%1").arg(window, 0, 16),
                     timeoutMs);
}

::testing::AssertionResult waitUntilMinimized(quint32 window, int timeoutMs) {
    XProbe x;
    if (!x.connected())
        return ::testing::AssertionFailure() << "no test X session";
    // Polls on this function's own connection, as waitUntilManaged does, so a test's probe is
    // untouched.
    return waitUntil([&] { return x.minimized(window); },
                     QStringLiteral("window 0x%1 minimized").arg(window, 0, 16), timeoutMs);
}
