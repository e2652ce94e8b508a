#pragma once

#include "platform/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMap>

struct xcb_connection_t;

// Hot keys as passive key grabs on the root window of Qt's X connection;
// the key presses arrive through Qt's event stream.
class X11GlobalHotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `connection` is Qt's (the presses are read from Qt's events).
    X11GlobalHotKeys(xcb_connection_t* connection, quint32 root, QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    // Registering an id again first releases what it had.  A combination
    // already registered under another id is refused, as X gives a client
    // only one grab for it.
    bool registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) override;
    void unregisterKey(int id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        quint32 keysym = 0;
        quint16 modifiers = 0; // X modifier mask without the lock keys
        // What was grabbed: each keycode with each lock variant.
        QList<QPair<quint8, quint16>> grabs;
    };
    void release(const Grab& grab);

    xcb_connection_t* m_connection;
    quint32 m_root;
    QMap<int, Grab> m_keys;
};
