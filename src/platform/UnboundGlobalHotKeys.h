#pragma once

#include "platform/GlobalHotKeys.h"

// The hot keys of a desktop that lets no program take keys (a Wayland
// desktop without the GlobalShortcuts portal, such as sway): every
// registration is refused, and the keys go in the desktop's own keyboard
// settings, where they run `pictavo capture ...`.
class UnboundGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    using GlobalHotKeys::GlobalHotKeys;
    bool registerKey(int, quint32, Qt::KeyboardModifiers) override { return false; }
    void unregisterKey(int) override {}
    bool bindsKeys() const override { return false; }
};
