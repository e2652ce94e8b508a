/*
 * Keeps one id's combination registered on a shared GlobalHotKeys while this object is enabled and
 * has a key. It registers again when the key changes and unregisters on disable or destruction,
 * and reports that id's presses as `activated` with itself.
 */
#include "capture/HotKeyRegistration.h"

#include "capture/HotKeyTable.h"
#include "platform/GlobalHotKeys.h"

HotKeyRegistration::HotKeyRegistration(GlobalHotKeys& keys, int id, QObject* parent)
    : QObject(parent)
    , m_keys(&keys)
    , m_id(id) {
    // Every registration on `keys` hears the one shared signal; only presses carrying this
    // object's id go on.
    connect(&keys, &GlobalHotKeys::activated, this, [this](int pressed) {
        if (pressed == m_id)
            Q_EMIT activated(this);
    });
}

HotKeyRegistration::~HotKeyRegistration() {
    unregisterKey();
}

void HotKeyRegistration::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (enabled)
        registerKey();
    else
        unregisterKey();
}

void HotKeyRegistration::setKey(quint16 key) {
    if (key == m_key)
        return;
    m_key = key;
    // The old combination goes first, even while disabled, so no registration outlives its key.
    unregisterKey();
    if (m_enabled)
        registerKey();
}

void HotKeyRegistration::registerKey() {
    if (m_registered || !m_keys)
        return;
    const quint32 keysym = HotKeyTable::keysymOf(m_key);
    if (m_key == 0 || keysym == 0)
        return;
    // A refusal is no error to report: the user sees the key not working
    // and picks another one in the preferences.
    m_registered = m_keys->registerKey(m_id, keysym, HotKeyTable::modifiersOf(m_key));
}

void HotKeyRegistration::unregisterKey() {
    if (!m_registered)
        return;
    if (m_keys)
        m_keys->unregisterKey(m_id);
    m_registered = false;
}
