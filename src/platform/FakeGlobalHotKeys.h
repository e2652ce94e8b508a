#pragma once

#include "platform/GlobalHotKeys.h"

#include <QList>
#include <QMap>

#include <optional>

// Hot keys for tests, with the rules of the X11 ones: a combination another
// program holds, or another id already has, is refused; registering an id
// again releases what it had; only Shift, Control and Alt are modifiers.
class FakeGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    struct Combination {
        quint32 keysym = 0;
        Qt::KeyboardModifiers modifiers;
        bool operator==(const Combination&) const = default;
    };

    using GlobalHotKeys::GlobalHotKeys;

    // Another program holds the combination (or lets it go).
    void takeByOtherProgram(quint32 keysym, Qt::KeyboardModifiers modifiers);
    void releaseByOtherProgram(quint32 keysym, Qt::KeyboardModifiers modifiers);

    // The user presses the key registered under `id`: emits activated(id)
    // and returns true when the id is registered.
    bool press(int id);
    // The user presses a combination; emits activated() for the id that
    // has it, if any.
    bool press(quint32 keysym, Qt::KeyboardModifiers modifiers);

    const QMap<int, Combination>& registered() const { return m_registered; }
    bool isRegistered(int id) const { return m_registered.contains(id); }
    // Every call of registerKey(), refused ones too.
    int registerCalls() const { return m_registerCalls; }

    bool registerKey(int id, quint32 keysym, Qt::KeyboardModifiers modifiers) override;
    void unregisterKey(int id) override;

private:
    std::optional<int> holder(const Combination& combination) const;

    QList<Combination> m_taken;
    QMap<int, Combination> m_registered;
    int m_registerCalls = 0;
};
