#pragma once

#include <QList>
#include <QRect>

// Today's screens, as a stored window place is fitted to them.
namespace ScreenAreas {

// Every screen's area, the primary first (see SettingsStore::placeOnScreens).
QList<QRect> screens();
// The rectangle around every screen; `fallback` when there is no screen.
QRect desktop(const QRect& fallback);

} // namespace ScreenAreas
