/*
 * Hands X11 ClientMessage events that are addressed to one window and carry the agreed atom to a
 * handler, with their first three 32-bit data values. The constructor installs the filter only
 * when both the connection and the atom exist. The destructor removes it under the same condition,
 * so an inactive object never touches the application's filters.
 */
#include "platform/X11UserMessages.h"

#include "platform/X11Support.h"

#include <QGuiApplication>

X11UserMessages::X11UserMessages(quint32 window, Handler handler)
    : m_window(window)
    , m_handler(std::move(handler)) {
    xcb_connection_t* connection = X11Support::qtConnection();
    if (!connection)
        return;
    m_atom = X11Support::atom(connection, AtomName);
    if (m_atom)
        qGuiApp->installNativeEventFilter(this);
}

X11UserMessages::~X11UserMessages() {
    if (m_atom && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11UserMessages::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!m_atom || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client, so it is masked off; messages delivered
    // that way still match.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->type != m_atom || client->format != 32 || client->window != m_window)
        return false;
    // Returning true stops Qt from handling the event any further.
    m_handler(client->data.data32[0], client->data.data32[1], client->data.data32[2]);
    return true;
}
