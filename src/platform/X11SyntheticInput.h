#pragma once

#include <QPoint>

// Pointer moves and wheel turns made up for the X server (XTest), as if the
// user made them: how a window that offers no other way is scrolled.
namespace X11SyntheticInput {

// False without X11 or without the XTEST extension.
bool available();
QPoint pointer();
void movePointer(const QPoint& to);
// `clicks` notches of the wheel, down (towards the page's end) or up.
void turnWheel(bool down, int clicks);

} // namespace X11SyntheticInput
