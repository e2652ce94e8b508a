#include "platform/X11WindowSystem.h"

#include "platform/X11Support.h"

#include <cstring>

using X11Support::reply;

namespace {

// Frames, clients and their children rarely nest more than a few levels;
// the limit only guards against a window tree that changes under the walk.
constexpr int MaxDepth = 64;

} // namespace

X11WindowSystem::X11WindowSystem(xcb_connection_t* connection, int screenNumber)
    : m_connection(connection) {
    if (const xcb_screen_t* screen = X11Support::screen(connection, screenNumber))
        m_root = screen->root;
    m_wmState = X11Support::atom(connection, "WM_STATE");
    m_activeWindow = X11Support::atom(connection, "_NET_ACTIVE_WINDOW");
    m_frameExtents = X11Support::atom(connection, "_NET_FRAME_EXTENTS");
}

quint32 X11WindowSystem::activeWindow() {
    const auto active =
        X11Support::property(m_connection, m_root, m_activeWindow, XCB_ATOM_WINDOW, 1);
    if (!active || active->format != 32 || xcb_get_property_value_length(active.get()) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(active.get()));
}

QPoint X11WindowSystem::pointer() {
    const auto where =
        reply(xcb_query_pointer_reply, m_connection, xcb_query_pointer(m_connection, m_root));
    return where ? QPoint(where->root_x, where->root_y) : QPoint();
}

quint32 X11WindowSystem::windowAt(const QPoint& point, quint32 ignore) {
    const QSet<xcb_window_t> skip = windowsToSkip(ignore);
    // From the root down: TranslateCoordinates names the topmost mapped
    // child under the point and honours window shapes, so the hole of a
    // shaped window lets the point through.  Only where that child is to be
    // skipped, or is an invisible InputOnly window, are the children looked
    // through one by one.
    QList<xcb_window_t> path;
    xcb_window_t current = m_root;
    while (path.size() < MaxDepth) {
        const auto here = reply(xcb_translate_coordinates_reply, m_connection,
                                xcb_translate_coordinates(m_connection, m_root, current,
                                                          int16_t(point.x()), int16_t(point.y())));
        if (!here)
            break;
        xcb_window_t child = here->child;
        if (child != XCB_WINDOW_NONE) {
            const auto attributes = reply(xcb_get_window_attributes_reply, m_connection,
                                          xcb_get_window_attributes(m_connection, child));
            if (skip.contains(child) || !attributes ||
                attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
                child = visibleChildAt(current, QPoint(here->dst_x, here->dst_y), skip);
            }
        }
        if (child == XCB_WINDOW_NONE)
            break;
        path << child;
        current = child;
    }
    if (path.isEmpty())
        return 0;

    // The point is inside a client when the path passes through one, and
    // then the deepest window is the answer.  A path through a frame that
    // ends before its client ends on the title bar or a border, which
    // belong to the client below that frame.
    const QList<bool> clients = haveWmState(path);
    if (clients.contains(true))
        return path.last();
    if (const xcb_window_t client = clientBelow(path.first()))
        return client;
    return path.last();
}

std::optional<QRect> X11WindowSystem::frameRect(quint32 window) {
    const auto geometryCookie = xcb_get_geometry(m_connection, window);
    const auto positionCookie = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
    const auto geometry = reply(xcb_get_geometry_reply, m_connection, geometryCookie);
    const auto position = reply(xcb_translate_coordinates_reply, m_connection, positionCookie);
    if (!geometry || !position)
        return std::nullopt;
    QRect rect(position->dst_x, position->dst_y, geometry->width, geometry->height);
    if (window == m_root)
        return rect;

    // A top-level client: the window manager's frame is outside the window
    // and _NET_FRAME_EXTENTS tells its size.  Taken from there rather than
    // from the frame window because compositing window managers give their
    // frames invisible borders for shadows and resizing.
    const bool topLevel = parentOf(window) == m_root || haveWmState({window}).value(0);
    if (topLevel) {
        const auto extents =
            X11Support::property(m_connection, window, m_frameExtents, XCB_ATOM_CARDINAL, 4);
        if (extents && extents->format == 32 &&
            xcb_get_property_value_length(extents.get()) >= 16) {
            const auto* v = static_cast<const quint32*>(xcb_get_property_value(extents.get()));
            rect.adjust(-int(v[0]), -int(v[2]), int(v[1]), int(v[3])); // left right top bottom
        }
    }
    return rect;
}

QString X11WindowSystem::windowClass(quint32 window) {
    const auto classOf = [this](xcb_window_t w) -> std::optional<QString> {
        const auto value =
            X11Support::property(m_connection, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        if (!value || value->format != 8)
            return std::nullopt;
        // "instance\0class\0"
        const char* data = static_cast<const char*>(xcb_get_property_value(value.get()));
        const int length = xcb_get_property_value_length(value.get());
        const char* end = data + length;
        const char* instanceEnd = static_cast<const char*>(std::memchr(data, '\0', length));
        if (!instanceEnd)
            return QString();
        const char* klass = instanceEnd + 1;
        const char* classEnd = static_cast<const char*>(std::memchr(klass, '\0', end - klass));
        return QString::fromLatin1(klass, (classEnd ? classEnd : end) - klass);
    };
    xcb_window_t w = window;
    for (int depth = 0; w != XCB_WINDOW_NONE && w != m_root && depth < MaxDepth; ++depth) {
        if (const auto found = classOf(w))
            return *found;
        const xcb_window_t parent = parentOf(w);
        // A frame of the window manager has no class; its client has.
        if (parent == m_root) {
            if (const xcb_window_t client = clientBelow(w); client && client != w)
                return classOf(client).value_or(QString());
        }
        w = parent;
    }
    return QString();
}

xcb_window_t X11WindowSystem::parentOf(xcb_window_t window) {
    const auto tree =
        reply(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, window));
    return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
}

QList<bool> X11WindowSystem::haveWmState(const QList<xcb_window_t>& windows) {
    QList<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t window : windows)
        cookies << xcb_get_property(m_connection, 0, window, m_wmState, XCB_ATOM_ANY, 0, 0);
    QList<bool> result;
    for (const auto& cookie : cookies) {
        const auto state = reply(xcb_get_property_reply, m_connection, cookie);
        result << (state && state->type != XCB_ATOM_NONE);
    }
    return result;
}

// The client inside a frame: the first window carrying WM_STATE, level by
// level downwards (the frame itself when it is a client); 0 when none.
xcb_window_t X11WindowSystem::clientBelow(xcb_window_t frame) {
    QList<xcb_window_t> level{frame};
    for (int depth = 0; !level.isEmpty() && depth < MaxDepth; ++depth) {
        const QList<bool> clients = haveWmState(level);
        for (qsizetype i = 0; i < level.size(); ++i) {
            if (clients[i])
                return level[i];
        }
        QList<xcb_query_tree_cookie_t> cookies;
        for (xcb_window_t window : level)
            cookies << xcb_query_tree(m_connection, window);
        QList<xcb_window_t> next;
        for (const auto& cookie : cookies) {
            const auto tree = reply(xcb_query_tree_reply, m_connection, cookie);
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0, n = xcb_query_tree_children_length(tree.get()); i < n; ++i)
                next << children[i];
        }
        level = next;
    }
    return XCB_WINDOW_NONE;
}

// `ignore` itself, and when it is a client the frame windows between it
// and the root: over the picker's title bar or border, the window below
// it is meant.
QSet<xcb_window_t> X11WindowSystem::windowsToSkip(xcb_window_t ignore) {
    QSet<xcb_window_t> skip;
    if (ignore == XCB_WINDOW_NONE || ignore == m_root)
        return skip;
    skip.insert(ignore);
    if (!haveWmState({ignore}).value(0))
        return skip;
    xcb_window_t w = parentOf(ignore);
    for (int depth = 0; w != XCB_WINDOW_NONE && w != m_root && depth < MaxDepth; ++depth) {
        skip.insert(w);
        w = parentOf(w);
    }
    return skip;
}

// The topmost viewable InputOutput child of `parent` that contains the
// point (in the parent's coordinates) and is not to be skipped; 0 when
// none.  Window shapes are not looked at here.
xcb_window_t X11WindowSystem::visibleChildAt(xcb_window_t parent, const QPoint& point,
                                             const QSet<xcb_window_t>& skip) {
    const auto tree =
        reply(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, parent));
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());

    // All questions first, then the answers: one round trip, not two per
    // child.  The children come bottom first, so the topmost is looked at
    // first.
    struct Candidate {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    QList<Candidate> candidates;
    for (int i = count - 1; i >= 0; --i) {
        if (!skip.contains(children[i])) {
            candidates << Candidate{children[i],
                                    xcb_get_window_attributes(m_connection, children[i]),
                                    xcb_get_geometry(m_connection, children[i])};
        }
    }
    xcb_window_t found = XCB_WINDOW_NONE;
    for (const Candidate& candidate : std::as_const(candidates)) {
        const auto attributes =
            reply(xcb_get_window_attributes_reply, m_connection, candidate.attributes);
        const auto geometry = reply(xcb_get_geometry_reply, m_connection, candidate.geometry);
        if (found || !attributes || !geometry)
            continue; // every reply is still collected
        const int border = 2 * geometry->border_width;
        const QRect outer(geometry->x, geometry->y, geometry->width + border,
                          geometry->height + border);
        if (attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && outer.contains(point))
            found = candidate.window;
    }
    return found;
}

std::unique_ptr<WindowSystem> createX11WindowSystem() {
    xcb_connection_t* connection = X11Support::qtConnection();
    if (!connection)
        return nullptr;
    return std::make_unique<X11WindowSystem>(connection, X11Support::defaultScreenNumber());
}
