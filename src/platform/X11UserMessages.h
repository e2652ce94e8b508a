#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>
#include <functional>

// Window messages from outside the program (the browser add-in) arrive as
// X11 ClientMessage events of type _PICTAVO_USER_MESSAGE on the main window,
// with the data longs (message, wParam, lParam).
class X11UserMessages final : public QAbstractNativeEventFilter {
public:
    using Handler = std::function<void(quint32 message, quint32 wParam, quint32 lParam)>;

    static constexpr const char* AtomName = "_PICTAVO_USER_MESSAGE";

    // Installs itself on the application; does nothing without a live X11
    // connection (Wayland, the offscreen platform).
    X11UserMessages(quint32 window, Handler handler);
    ~X11UserMessages() override;

    bool isActive() const { return m_atom != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    quint32 m_window;
    quint32 m_atom = 0;
    Handler m_handler;
};
