#pragma once

#include "platform/DesktopShot.h"

// The desktop through `grim`, on compositors that speak wlr-screencopy
// (sway and other wlroots desktops) when no screenshot portal is there.
class GrimScreenshot {
public:
    // Whether the program is installed (not whether the compositor lets it).
    static bool available();
    static DesktopShot take(int timeoutMs = 10000);
};
