#pragma once

#include <QImage>
#include <QSize>

// A new Format_RGB32 picture for a screen grab, in memory the system may
// back with huge pages.  A 4K frame in ordinary pages costs some 8000 page
// faults the first time it is written, which on virtual machines takes
// longer than the grab and the JPEG encoding together; in 2 MiB pages it
// is a few dozen.  Null when there is no memory.
QImage newFrame(const QSize& size);
