#include "platform/X11GlobalHotKeys.h"

#include "platform/X11Support.h"

#include <QGuiApplication>

#include <xcb/xcb_keysyms.h>

using X11Support::reply;

namespace {

// The modifiers that make a combination; the lock keys do not.
constexpr quint16 CombinationMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr xcb_keysym_t NumLockKeysym = 0xff7f; // XK_Num_Lock

// The keycodes that produce the keysym in the current keyboard map.
QList<xcb_keycode_t> keycodesOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    QList<xcb_keycode_t> result;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return result;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (const xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            if (!result.contains(*code))
                result << *code;
        }
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    return result;
}

// The modifier bit Num Lock sets: Mod2 in nearly every keyboard map, but
// the map decides.
quint16 numLockMask(xcb_connection_t* connection) {
    const QList<xcb_keycode_t> numLock = keycodesOf(connection, NumLockKeysym);
    const auto mapping =
        reply(xcb_get_modifier_mapping_reply, connection, xcb_get_modifier_mapping(connection));
    if (mapping && !numLock.isEmpty()) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (numLock.contains(codes[modifier * perModifier + i]))
                    return quint16(1u << modifier);
            }
        }
    }
    return XCB_MOD_MASK_2;
}

// Qt's modifiers as an X mask; false for modifiers a hot key cannot have.
bool toX11(Qt::KeyboardModifiers modifiers, quint16* mask) {
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    *mask = 0;
    if (modifiers & Qt::ShiftModifier)
        *mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        *mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        *mask |= XCB_MOD_MASK_1;
    return true;
}

} // namespace

X11GlobalHotKeys::X11GlobalHotKeys(xcb_connection_t* connection, quint32 root, QObject* parent)
    : GlobalHotKeys(parent)
    , m_connection(connection)
    , m_root(root) {
    if (qGuiApp)
        qGuiApp->installNativeEventFilter(this);
}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    // After the application object the connection is closed, and with it
    // every grab.
    if (!qGuiApp)
        return;
    qGuiApp->removeNativeEventFilter(this);
    for (const Grab& grab : std::as_const(m_keys))
        release(grab);
    xcb_flush(m_connection);
}

bool X11GlobalHotKeys::registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) {
    unregisterKey(id);
    Grab grab;
    grab.keysym = keysym;
    if (!toX11(modifiers, &grab.modifiers))
        return false;
    for (const Grab& other : std::as_const(m_keys)) {
        if (other.keysym == keysym && other.modifiers == grab.modifiers)
            return false;
    }
    const QList<xcb_keycode_t> keycodes = keycodesOf(m_connection, keysym);
    if (keycodes.isEmpty())
        return false;

    // Grabs are exact about modifiers, so the combination is also grabbed
    // with each lock key on; otherwise it would stop working with Num Lock.
    const quint16 numLock = numLockMask(m_connection);
    const quint16 variants[] = {0, XCB_MOD_MASK_LOCK, numLock,
                                quint16(XCB_MOD_MASK_LOCK | numLock)};
    QList<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : keycodes) {
        for (quint16 variant : variants) {
            const quint16 mask = grab.modifiers | variant;
            if (grab.grabs.contains(qMakePair(keycode, mask)))
                continue;
            grab.grabs << qMakePair(keycode, mask);
            // Not owner_events: the whole stroke, release and auto-repeat
            // included, comes relative to the root even while one of our
            // own windows has the focus, so Qt never sees half of it.
            cookies << xcb_grab_key_checked(m_connection, 0, m_root, mask, keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        }
    }
    // Checked requests bring their errors here instead of to Qt, which
    // would print them; BadAccess means another program holds the
    // combination.
    QList<QPair<quint8, quint16>> held;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookies[i]))
            std::free(error);
        else
            held << grab.grabs[i];
    }
    if (held.size() != grab.grabs.size()) {
        grab.grabs = held;
        release(grab);
        xcb_flush(m_connection);
        return false;
    }
    m_keys.insert(id, grab);
    return true;
}

void X11GlobalHotKeys::unregisterKey(int id) {
    const auto it = m_keys.constFind(id);
    if (it == m_keys.cend())
        return;
    release(*it);
    m_keys.erase(it);
    xcb_flush(m_connection);
}

void X11GlobalHotKeys::release(const Grab& grab) {
    for (const auto& [keycode, mask] : grab.grabs)
        xcb_ungrab_key(m_connection, keycode, m_root, mask);
}

bool X11GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release have the same layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != m_root)
        return false;
    const quint16 modifiers = key->state & CombinationMask;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        if (it->modifiers != modifiers)
            continue;
        for (const auto& grabbed : it->grabs) {
            if (grabbed.first != key->detail)
                continue;
            // Queued: a receiver that captures, opens windows or runs a
            // loop of its own should not do so inside Qt's X event dispatch.
            if (type == XCB_KEY_PRESS) {
                QMetaObject::invokeMethod(
                    this, [this, id = it.key()] { Q_EMIT activated(id); }, Qt::QueuedConnection);
            }
            return true;
        }
    }
    return false;
}

std::unique_ptr<GlobalHotKeys> createX11GlobalHotKeys(QObject* parent) {
    xcb_connection_t* connection = X11Support::qtConnection();
    const xcb_screen_t* screen = X11Support::screen(connection, X11Support::defaultScreenNumber());
    if (!screen)
        return nullptr;
    return std::make_unique<X11GlobalHotKeys>(connection, screen->root, parent);
}
