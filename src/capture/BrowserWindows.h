#pragma once

#include <QString>

namespace BrowserWindows {

// True for the window classes of the Chromium family of browsers, whose
// pages the browser hot key captures.
bool isChromiumClass(const QString& windowClass);

} // namespace BrowserWindows
