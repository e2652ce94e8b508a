#pragma once

#include "platform/FrameMemory.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class ScreenSource;

// Grabs the screen, or a rectangle of it, into one bitmap.  The pixels go
// from the screen straight into TheBMP: a capture of a large desktop is
// copied once, not through intermediate images.
class ScreenGrabber {
public:
    // Monitors beyond this many are left out of the table (they are still
    // in the picture).
    static constexpr int MaxMonitors = 21;

    explicit ScreenGrabber(ScreenSource& source);
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The rectangle GrabArea takes, in virtual desktop coordinates.
    qint32 StartX = 0;
    qint32 StartY = 0;
    quint16 width = 0;
    quint16 height = 0;
    // Where SaveBitmap writes; empty for nowhere.
    QString FileName;

    // The grabbed picture, Format_RGB32.  An empty grab holds a bitmap of no
    // pixels, which QImage represents as null: HasBitmap tells that apart
    // from holding none.
    QImage TheBMP;
    bool HasBitmap() const { return m_hasBitmap; }

    // The monitors of the last GrabDesktop, in the system's order.
    QList<QRect> Monitors;

    // TheBMP := width x height pixels from (StartX, StartY); black where the
    // screen could not be read.
    void GrabArea();
    // TheBMP := the whole virtual desktop; black where no monitor shows.
    void GrabDesktop();
    // Writes TheBMP as a Windows bitmap to FileName.  Nothing is reported:
    // when writing fails, or there is no bitmap, there is no file of that
    // name afterwards.
    void SaveBitmap();
    void ReleaseBitmap();

    // Gets the memory of the next desktop-sized grab ready in the background
    // and the screen source ready for it, so a capture pays neither.  Call
    // it once the program has started and again after each capture, when
    // the captured picture has gone on to its tab.  Returns at once (the
    // screen source's part is done the first time only).
    void PrepareNextFrame();

private:
    // Replaces TheBMP by a black image of `size`; false (and no bitmap) when
    // there is no memory for it.
    bool newBitmap(const QSize& size);

    ScreenSource& m_source;
    FrameReserve m_frames;
    bool m_hasBitmap = false;
};
