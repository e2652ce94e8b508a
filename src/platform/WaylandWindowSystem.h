#pragma once

#include "platform/WindowSystem.h"

// Wayland gives a program no list of the other programs' windows: there
// is no foreground window to ask for and none under the pointer.
class WaylandWindowSystem final : public WindowSystem {
public:
    quint32 activeWindow() override { return 0; }
    QPoint pointer() override;
    quint32 windowAt(const QPoint&, quint32) override { return 0; }
    std::optional<QRect> frameRect(quint32) override { return std::nullopt; }
    QString windowClass(quint32) override { return {}; }
    bool listsWindows() const override { return false; }
};
