#pragma once

#include "platform/ScreenSource.h"

#include <cstddef>

struct xcb_connection_t;

// The monitors of screen `screenNumber` of the connection, in the server's
// order: the RandR 1.5 monitors, or the Xinerama screens when Xinerama
// knows more of them (it joins several X screens, of which RandR sees only
// the first), else the whole root window.  Empty when the screen does not
// exist.
QList<QRect> x11Monitors(xcb_connection_t* connection, int screenNumber = 0);

// The screen of an X server that stores pixels as 32-bit little-endian
// BGRX words (depth 24 or 32 TrueColor, the usual case); other screens
// cannot be read and grabInto() returns false.
class X11ScreenSource final : public ScreenSource {
public:
    enum class Transfer {
        Automatic, // MIT-SHM when the server offers it, else GetImage requests
        Requests,  // GetImage requests only
    };

    // The connection must outlive this object.
    X11ScreenSource(xcb_connection_t* connection, int screenNumber,
                    Transfer transfer = Transfer::Automatic);
    ~X11ScreenSource() override;
    X11ScreenSource(const X11ScreenSource&) = delete;
    X11ScreenSource& operator=(const X11ScreenSource&) = delete;

    QList<QRect> monitors() const override;
    QRect virtualDesktop() const override;
    bool grabInto(QImage& target, const QPoint& at, const QRect& area) override;
    // Makes the shared memory segment for `size` and has both sides write
    // it once, so neither faults its pages in during a capture.
    void prepareGrabs(const QSize& size) override;
    // Through XFixes, where the server has it.
    std::optional<PointerImage> pointerImage() override;

    // Whether the last grab that read pixels came through shared memory.
    bool lastGrabUsedSharedMemory() const { return m_lastGrabShared; }

    // The most bytes one GetImage request asks for (it never exceeds the
    // server's maximum request length anyway); larger areas come in strips.
    void setStripLimit(std::size_t bytes) { m_stripLimit = bytes; }

private:
    friend std::unique_ptr<ScreenSource> createX11ScreenSource();

    bool grabShared(QImage& target, const QPoint& to, const QRect& source);
    bool grabByRequests(QImage& target, const QPoint& to, const QRect& source);
    bool ensureSegment(std::size_t bytes);
    void releaseSegment();

    xcb_connection_t* m_connection;
    int m_screenNumber;
    quint32 m_root = 0;
    bool m_pixelsReadable = false;
    bool m_sharedUsable = false; // MIT-SHM offered and not failed so far
    bool m_lastGrabShared = false;
    bool m_pointerReadable = false; // XFixes offered
    bool m_qtConnection = false;    // gone with the application object
    std::size_t m_stripLimit = std::size_t(1) << 30;

    // The shared memory segment the server writes captures into; kept and
    // grown between grabs so a capture costs no system calls.
    quint32 m_segment = 0;
    void* m_segmentData = nullptr;
    std::size_t m_segmentSize = 0;
};
