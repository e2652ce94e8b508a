#include "capture/ScreenGrabber.h"

#include "platform/ScreenSource.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

namespace {

// A bitmap file of no pixels: the file and information headers alone.
// QImage writes nothing for a null image, yet an empty grab is still a
// grab and its file must be there.
QByteArray emptyBitmapFile() {
    constexpr int headerSize = 14 + 40;
    QByteArray bytes(headerSize, '\0');
    char* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(headerSize, p + 2);  // file size
    qToLittleEndian<quint32>(headerSize, p + 10); // offset of the pixels
    qToLittleEndian<quint32>(40, p + 14);         // information header size
    // Width and height 0 (bytes 18..25) and no compression stay zero.
    qToLittleEndian<quint16>(1, p + 26);  // planes
    qToLittleEndian<quint16>(24, p + 28); // bits per pixel, as QImage writes RGB32
    return bytes;
}

} // namespace

ScreenGrabber::ScreenGrabber(ScreenSource& source)
    : m_source(source) {}

bool ScreenGrabber::newBitmap(const QSize& size) {
    // Frames come black, and the prepared one was blackened in advance.
    m_bitmap = m_frames.take(size);
    // A failed allocation gives a null image; at a size that is not empty
    // that means no bitmap rather than an empty one.
    m_hasBitmap = !m_bitmap.isNull() || size.isEmpty();
    return m_hasBitmap;
}

void ScreenGrabber::grabArea(const QRect& area) {
    const QRect bounded(area.topLeft(),
                        QSize(qBound(0, area.width(), 0xFFFF), qBound(0, area.height(), 0xFFFF)));
    if (!newBitmap(bounded.size()) || m_bitmap.isNull())
        return;
    // A failed read leaves the rest black, which is all there is to say.
    m_source.grabInto(m_bitmap, QPoint(0, 0), bounded);
    addPointer(bounded.topLeft());
}

void ScreenGrabber::grabDesktop() {
    const QRect desktop = m_source.virtualDesktop();
    const QList<QRect> monitors = m_source.monitors();
    m_monitors = monitors.mid(0, MaxMonitors);
    if (!newBitmap(desktop.size()) || m_bitmap.isNull())
        return;
    // Every monitor is copied, also those the table has no room for: the
    // table is for choosing a monitor, while the picture must be complete.
    // Each copy reaches from the monitor's top-left corner to the desktop's
    // bottom-right one, so it also takes in monitors right of and below it;
    // a later monitor overwrites what an earlier one brought along.
    for (const QRect& monitor : monitors) {
        const QRect area(monitor.topLeft(), desktop.bottomRight());
        if (area.isEmpty())
            continue;
        // A monitor that cannot be read is skipped; the others still count.
        m_source.grabInto(m_bitmap, monitor.topLeft() - desktop.topLeft(), area);
    }
    addPointer(desktop.topLeft());
}

void ScreenGrabber::addPointer(const QPoint& origin) {
    if (!m_includePointer || m_bitmap.isNull())
        return;
    const std::optional<PointerImage> pointer = m_source.pointerImage();
    if (!pointer || pointer->image.isNull())
        return;
    QPainter painter(&m_bitmap);
    painter.drawImage(pointer->topLeft - origin, pointer->image);
}

void ScreenGrabber::cropBitmap(const QRect& area) {
    m_bitmap = m_bitmap.copy(area);
}

void ScreenGrabber::saveBitmap(const QString& fileName) {
    if (fileName.isEmpty())
        return;
    // Written beside and renamed into place, so a failure leaves no file
    // half written; and none of an older one either (such as the empty file
    // that reserved the name), since it would be taken for this grab.
    QSaveFile file(fileName);
    bool written = m_hasBitmap && file.open(QIODevice::WriteOnly);
    // A picture of the screen is the user's alone.
    if (written)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (written) {
        if (m_bitmap.isNull()) {
            const QByteArray bytes = emptyBitmapFile();
            written = file.write(bytes) == bytes.size();
        } else {
            written = m_bitmap.save(&file, "BMP");
        }
    }
    if (written && file.commit())
        return;
    QFile::remove(fileName);
}

void ScreenGrabber::prepareNextFrame() {
    const QSize desktop = m_source.virtualDesktop().size();
    m_source.prepareGrabs(desktop);
    m_frames.prepare(desktop);
}

void ScreenGrabber::releaseBitmap() {
    m_bitmap = QImage();
    m_hasBitmap = false;
}
