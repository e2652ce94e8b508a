/*
 * Builds the fake desktop image lazily and caches it in m_screen, which every setter clears.
 * screen() fills the monitors from the pixel function and then draws the per-monitor pictures over
 * them. grabInto() copies clipped rows out of that image.
 */
#include "platform/FakeScreenSource.h"

#include <QPainter>

#include <cstring>

FakeScreenSource::FakeScreenSource(QList<QRect> monitors)
    : m_monitors(std::move(monitors)) {}

void FakeScreenSource::setMonitors(const QList<QRect>& monitors) {
    m_monitors = monitors;
    m_screen = QImage();
}

void FakeScreenSource::setPixels(Pixels pixels) {
    m_pixels = std::move(pixels);
    m_screen = QImage();
}

void FakeScreenSource::setMonitorImage(int index, const QImage& image) {
    m_images.insert(index, image);
    m_screen = QImage();
}

// Each channel is masked to 0..255; e.g. pattern(32, 1) gives red 225, green 5, blue 1.
QRgb FakeScreenSource::pattern(int x, int y) {
    return qRgb((x * 7 + y) & 0xff, (y * 5) & 0xff, ((x >> 5) + (y >> 5) * 3) & 0xff);
}

QRect FakeScreenSource::virtualDesktop() const {
    QRect desktop;
    for (const QRect& monitor : m_monitors)
        desktop |= monitor;
    return desktop;
}

QImage FakeScreenSource::screen() const {
    if (!m_screen.isNull())
        return m_screen;
    const QRect desktop = virtualDesktop();
    m_screen = QImage(desktop.size(), QImage::Format_RGB32);
    m_screen.fill(Qt::black);
    for (const QRect& monitor : m_monitors) {
        for (int y = monitor.top(); y <= monitor.bottom(); ++y) {
            // Positions are shifted by the desktop's top-left, which is negative for monitors left
            // of or above the origin; the pixel function's alpha is forced opaque.
            auto* line = reinterpret_cast<QRgb*>(m_screen.scanLine(y - desktop.top()));
            for (int x = monitor.left(); x <= monitor.right(); ++x)
                line[x - desktop.left()] = m_pixels(x, y) | 0xff000000u;
        }
    }
    QPainter painter(&m_screen);
    // Source mode copies the picture's pixels instead of blending them. The clip keeps a picture
    // larger than its monitor off the neighbouring monitors.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
        // Pictures stored for an index with no monitor are kept but not drawn.
        if (it.key() < 0 || it.key() >= m_monitors.size())
            continue;
        const QRect monitor = m_monitors[it.key()].translated(-desktop.topLeft());
        painter.setClipRect(monitor);
        painter.drawImage(monitor.topLeft(), it.value());
    }
    return m_screen;
}

bool FakeScreenSource::grabInto(QImage& target, const QPoint& at, const QRect& area) {
    // Recorded before any check, so refused grabs appear in grabs() too.
    m_grabs << area;
    const QImage::Format format = target.format();
    // Only 32-bit formats, because rows are copied at four bytes per pixel.
    if (m_failing || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
                      format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QImage& pixels = screen();
    const QRect desktop = virtualDesktop();
    // E.g. area (1900,0,100,10) at target (0,0) on a 1920x1080 desktop copies only (1900,0,20,10),
    // into target columns 0..19, and leaves the rest of the target untouched.
    const QPoint offset = at - area.topLeft();
    const QRect into = (area & desktop).translated(offset) & target.rect();
    const QRect source = into.translated(-offset - desktop.topLeft());
    for (int row = 0; row < into.height(); ++row) {
        std::memcpy(target.scanLine(into.top() + row) + into.left() * 4,
                    pixels.constScanLine(source.top() + row) + source.left() * 4,
                    std::size_t(into.width()) * 4);
    }
    // True even when the area misses the desktop and nothing is copied.
    return true;
}
