#include "platform/X11UserMessages.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>

X11UserMessages::X11UserMessages(quint32 window, Handler handler)
    : m_window(window)
    , m_handler(std::move(handler)) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(qstrlen(AtomName)), AtomName);
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
        m_atom = reply->atom;
        std::free(reply);
    }
    if (m_atom)
        qGuiApp->installNativeEventFilter(this);
}

X11UserMessages::~X11UserMessages() {
    if (m_atom && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11UserMessages::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->type != m_atom || client->format != 32 || client->window != m_window)
        return false;
    m_handler(client->data.data32[0], client->data.data32[1], client->data.data32[2]);
    return true;
}
