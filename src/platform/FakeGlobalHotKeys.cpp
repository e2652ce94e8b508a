/*
 * Keeps two lists for tests, combinations held by other programs and combinations registered per
 * id; press() turns a key press into activated().
 */
#include "platform/FakeGlobalHotKeys.h"

void FakeGlobalHotKeys::takeByOtherProgram(quint32 keysym, Qt::KeyboardModifiers modifiers) {
    const Combination combination{keysym, modifiers};
    // No duplicates are stored, so a single release undoes any number of takes.
    if (!m_taken.contains(combination))
        m_taken << combination;
}

void FakeGlobalHotKeys::releaseByOtherProgram(quint32 keysym, Qt::KeyboardModifiers modifiers) {
    m_taken.removeAll(Combination{keysym, modifiers});
}

bool FakeGlobalHotKeys::press(int id) {
    if (!m_registered.contains(id))
        return false;
    Q_EMIT activated(id);
    return true;
}

bool FakeGlobalHotKeys::press(quint32 keysym, Qt::KeyboardModifiers modifiers) {
    const std::optional<int> id = holder(Combination{keysym, modifiers});
    return id && press(*id);
}

// A linear search; registerKey never gives one combination to two ids, so the first match is the
// only one.
std::optional<int> FakeGlobalHotKeys::holder(const Combination& combination) const {
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it) {
        if (it.value() == combination)
            return it.key();
    }
    return std::nullopt;
}

bool FakeGlobalHotKeys::registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) {
    ++m_registerCalls;
    // The old combination goes before any check. So a refused registration leaves the id with
    // nothing. Re-registering an id with its own combination succeeds, because the id no longer
    // holds it.
    unregisterKey(id);
    const Combination combination{keysym, modifiers};
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (m_taken.contains(combination) || holder(combination))
        return false;
    m_registered.insert(id, combination);
    return true;
}

void FakeGlobalHotKeys::unregisterKey(int id) {
    m_registered.remove(id);
}
