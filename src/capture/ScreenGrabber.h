#pragma once

#include "platform/FrameMemory.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class ScreenSource;

// Grabs the screen, or a rectangle of it, into one bitmap.  The pixels go
// from the screen straight into the bitmap: a capture of a large desktop is
// copied once, not through intermediate images.
class ScreenGrabber {
public:
    // Monitors beyond this many are left out of the table (they are still
    // in the picture).
    static constexpr int MaxMonitors = 21;

    explicit ScreenGrabber(ScreenSource& source);
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The grabbed picture, Format_RGB32.  An empty grab holds a bitmap of no
    // pixels, which QImage represents as null: hasBitmap() tells that apart
    // from holding none.
    const QImage& bitmap() const { return m_bitmap; }
    bool hasBitmap() const { return m_hasBitmap; }

    // The monitors of the last grabDesktop(), in the system's order.
    const QList<QRect>& monitors() const { return m_monitors; }

    // The bitmap := `area` (virtual desktop coordinates, each side at most
    // 65535 pixels) of the screen; black where the screen could not be read.
    void grabArea(const QRect& area);
    // The bitmap := the whole virtual desktop; black where no monitor shows.
    void grabDesktop();
    // Keeps only `area` (bitmap coordinates) of the bitmap.
    void cropBitmap(const QRect& area);
    // Writes the bitmap as a Windows bitmap to `fileName`.  Nothing is
    // reported: when writing fails, or there is no bitmap or no name, there
    // is no file of that name afterwards.
    void saveBitmap(const QString& fileName);
    void releaseBitmap();

    // Whether grabs show the mouse pointer where it was, as the screen
    // showed it (grabs of the screen itself never hold it).
    void setIncludePointer(bool on) { m_includePointer = on; }
    bool includePointer() const { return m_includePointer; }

    // Gets the memory of the next desktop-sized grab ready in the background
    // and the screen source ready for it, so a capture pays neither.  Call
    // it once the program has started and again after each capture, when
    // the captured picture has gone on to its tab.  Returns at once (the
    // screen source's part is done the first time only).
    void prepareNextFrame();

private:
    // Replaces the bitmap by a black image of `size`; false (and no bitmap) when
    // there is no memory for it.
    bool newBitmap(const QSize& size);
    // Paints the pointer into the bitmap, whose top-left corner shows
    // `origin` of the virtual desktop.
    void addPointer(const QPoint& origin);

    ScreenSource& m_source;
    FrameReserve m_frames;
    QImage m_bitmap;
    bool m_hasBitmap = false;
    bool m_includePointer = false;
    QList<QRect> m_monitors;
};
