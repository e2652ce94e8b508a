#pragma once

#include <QObject>
#include <QPointer>

class GlobalHotKeys;

// One global hot key: registered with the system while it is enabled and
// has a key.  A combination the system refuses (another program holds it)
// simply stays unregistered; the next change of the key tries again.
class HotKeyRegistration : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(quint16 key READ key WRITE setKey)
    Q_PROPERTY(bool registered READ isRegistered)
public:
    // `id` tells this key's presses from the other keys' on `keys`.
    HotKeyRegistration(GlobalHotKeys& keys, int id, QObject* parent = nullptr);
    ~HotKeyRegistration() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // A shortcut value of HotKeyTable; 0 for none.
    quint16 key() const { return m_key; }
    void setKey(quint16 key);

    bool isRegistered() const { return m_registered; }
    int id() const { return m_id; }

Q_SIGNALS:
    void activated(HotKeyRegistration* sender);

private:
    void registerKey();
    void unregisterKey();

    // Guarded: the hot keys may go before the keys registered on them.
    QPointer<GlobalHotKeys> m_keys;
    int m_id;
    bool m_enabled = false;
    quint16 m_key = 0;
    bool m_registered = false;
};
